/*
 * Finds the current user's standard folders and the running program's file on a POSIX system; each
 * lookup answers an empty string when it cannot tell. The config folder and the Documents fallback
 * are built on the home folder. The Documents folder is first looked up in user-dirs.dirs inside
 * the config folder, which is parsed one line at a time. The program's path comes from
 * /proc/self/exe unless a path has been stored in a function-local static override.
 */
#include "platform/KnownFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/IOUtils.h"

namespace {

// Created on first use; an empty path means there is no override.
UnicodeString& ProgramFileOverride() {
    static UnicodeString path;
    return path;
}

// The value of a line KEY="value" (backslash escapes the next character);
// false when the line does not set key.
bool ParseUserDirLine(const std::string& line, const std::string& key, std::string& value) {
    const size_t start = line.find_first_not_of(" \t");
    // This only matches a prefix at the first non-blank character, so a longer name such as KEY_X
    // is rejected by the '=' check that follows.
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) return false;
    size_t at = start + key.size();
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at >= line.size() || line[at] != '=') return false;
    at = line.find('"', at);
    if (at == std::string::npos) return false;
    value.clear();
    for (++at; at < line.size() && line[at] != '"'; ++at) {
        if (line[at] == '\\' && at + 1 < line.size()) ++at;
        value += line[at];
    }
    // False when no closing quote ends the value; for KEY="a\"b" the value is a"b.
    return at < line.size();
}

// "$HOME/x" relative to home, or an absolute path; anything else is ignored.
UnicodeString ExpandUserDir(const std::string& value) {
    if (value.rfind("$HOME", 0) == 0) {
        const std::string rest = value.substr(5);
        // "$HOMEX" is rejected, and "$HOME" alone gives the home folder itself. The rest is joined
        // by plain concatenation, so "$HOME/Docs" with home /home/u gives /home/u/Docs.
        if (!rest.empty() && rest[0] != '/') return {};
        const UnicodeString home = GetHomeFolder();
        return home.IsEmpty() ? UnicodeString() : home + UnicodeString::FromFileName(rest);
    }
    if (!value.empty() && value[0] == '/') return UnicodeString::FromFileName(value);
    return {};
}

UnicodeString UserDirFromFile(const std::string& key) {
    const UnicodeString config = GetRoamingAppDataFolder();
    if (config.IsEmpty()) return {};
    std::string path;
    if (!TPath::Combine(config, u"user-dirs.dirs").ToFileName(path)) return {};
    std::ifstream in(path);
    UnicodeString found;
    std::string line;
    std::string value;
    while (std::getline(in, line)) {
        // A later matching line whose value cannot be expanded also resets the result to empty. A
        // file that cannot be opened yields no lines and so an empty result.
        if (ParseUserDirLine(line, key, value)) found = ExpandUserDir(value);  // the last one counts
    }
    return found;
}

}  // namespace

UnicodeString GetHomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return UnicodeString::FromFileName(home);
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return UnicodeString::FromFileName(entry->pw_dir);
    return {};
}

UnicodeString GetRoamingAppDataFolder() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return UnicodeString::FromFileName(config);
    const UnicodeString home = GetHomeFolder();
    return home.IsEmpty() ? UnicodeString() : TPath::Combine(home, u".config");
}

UnicodeString GetDocumentsFolder() {
    const UnicodeString configured = UserDirFromFile("XDG_DOCUMENTS_DIR");
    if (!configured.IsEmpty()) return configured;
    const UnicodeString home = GetHomeFolder();
    return home.IsEmpty() ? UnicodeString() : TPath::Combine(home, u"Documents");
}

UnicodeString GetProgramFilePath() {
    if (!ProgramFileOverride().IsEmpty()) return ProgramFileOverride();
    std::string buffer(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink does not end the text with a terminator. A result that fills the whole 4096-byte
    // buffer may have been cut short, so it yields empty rather than a truncated path.
    if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return {};
    buffer.resize(static_cast<size_t>(n));
    return UnicodeString::FromFileName(buffer);
}

void OverrideProgramFilePath(const UnicodeString& path) { ProgramFileOverride() = path; }
