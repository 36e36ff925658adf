/*
 * Lists a folder's names with readdir and describes each one by a stat that follows links. Copying
 * recurses over those descriptions and creates each destination folder before filling it.
 */
#include "platform/Directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <string_view>

#include "platform/Exceptions.h"
#include "platform/IOUtils.h"
#include "platform/PlainFile.h"
#include "platform/SysUtils.h"

namespace {

constexpr int kMaxDepth = 64;

TSearchEntry Describe(const UnicodeString& folder, const UnicodeString& name) {
    TSearchEntry entry;
    entry.Name = name;
    // UnicodeString is indexed from 1, so this is the first character.
    entry.Hidden = name[1] == u'.';
    struct stat info {};
    // stat follows links, so a link counts as what it points to; when stat fails, as on a dangling
    // link, the entry counts as a system entry.
    if (stat(NativePath(TPath::Combine(folder, name)).c_str(), &info) != 0) {
        entry.System = true;
    } else {
        entry.Directory = S_ISDIR(info.st_mode);
        entry.System = !entry.Directory && !S_ISREG(info.st_mode);
    }
    return entry;
}

void CopyTree(const UnicodeString& source, const UnicodeString& destination, int depth) {
    if (!ForceDirectories(destination)) throw EInOutError(u"Cannot create folder \"" + destination.Shown() + u"\"");
    // The folder at depth 64 is still created, but it is left empty.
    if (depth >= kMaxDepth) return;
    for (const TSearchEntry& entry : TDirectory::GetEntries(source)) {
        if (entry.System) continue;
        const UnicodeString from = TPath::Combine(source, entry.Name);
        const UnicodeString to = TPath::Combine(destination, entry.Name);
        if (entry.Directory) {
            CopyTree(from, to, depth + 1);
        } else {
            TFile::Copy(from, to, true);
        }
    }
}

}  // namespace

bool TDirectory::GetNames(const UnicodeString& folder, std::vector<UnicodeString>& names) {
    names.clear();
    DIR* dir = nullptr;
    try {
        // An empty folder name, or one for which NativePath raises EInOutError, counts as
        // unreadable.
        if (!folder.IsEmpty()) dir = opendir(NativePath(folder).c_str());
    } catch (const EInOutError&) {
        return false;
    }
    if (dir == nullptr) return false;
    // readdir answers null both at the end and on an error, and only errno tells the two apart, so
    // errno is cleared before each call.
    errno = 0;
    while (const dirent* item = readdir(dir)) {
        const std::string_view name(item->d_name);
        if (name != "." && name != "..") names.push_back(UnicodeString::FromFileName(name));
        errno = 0;
    }
    const bool whole = errno == 0;
    closedir(dir);
    return whole;
}

std::vector<TSearchEntry> TDirectory::GetEntries(const UnicodeString& folder) {
    std::vector<TSearchEntry> entries;
    std::vector<UnicodeString> names;
    // The result of GetNames is not checked, so a folder read only in part gives the entries read
    // before the failure.
    GetNames(folder, names);
    for (const UnicodeString& name : names) entries.push_back(Describe(folder, name));
    return entries;
}

void TDirectory::Copy(const UnicodeString& source, const UnicodeString& destination) {
    if (!DirectoryExists(source)) throw EInOutError(u"Folder not found: \"" + source.Shown() + u"\"");
    CopyTree(source, destination, 0);
}
