#include "platform/RegistryFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/Exceptions.h"
#include "platform/KnownFolders.h"
#include "platform/PlainFile.h"
#include "platform/SysUtils.h"

namespace {

const UnicodeString kRootName = u"HKEY_CURRENT_USER";

// ---- text form of names and values ----------------------------------------

bool IsHex(char16_t ch) {
    return (ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f') || (ch >= u'A' && ch <= u'F');
}

int HexValue(char16_t ch) {
    if (ch <= u'9') return ch - u'0';
    return (ch | 0x20) - u'a' + 10;
}

UnicodeString Quote(const UnicodeString& text) {
    static const char kDigits[] = "0123456789abcdef";
    UnicodeString out = u"\"";
    for (int i = 1; i <= text.Length(); ++i) {
        const char16_t ch = text[i];
        switch (ch) {
            case u'\\': out += u"\\\\"; break;
            case u'"': out += u"\\\""; break;
            case u'\n': out += u"\\n"; break;
            case u'\r': out += u"\\r"; break;
            case u'\t': out += u"\\t"; break;
            default:
                if (ch < 0x20) {
                    out += u"\\x";
                    out += static_cast<char16_t>(kDigits[ch >> 4]);
                    out += static_cast<char16_t>(kDigits[ch & 15]);
                } else {
                    out += ch;
                }
        }
    }
    return out + u'"';
}

// Reads a quoted text starting at line[at] (the opening quote); on success
// at is just behind the closing quote.
bool Unquote(const UnicodeString& line, int& at, UnicodeString& text) {
    if (at > line.Length() || line[at] != u'"') return false;
    text = UnicodeString();
    for (++at; at <= line.Length(); ++at) {
        const char16_t ch = line[at];
        if (ch == u'"') {
            ++at;
            return true;
        }
        if (ch != u'\\') {
            text += ch;
            continue;
        }
        if (++at > line.Length()) return false;
        switch (line[at]) {
            case u'\\': text += u'\\'; break;
            case u'"': text += u'"'; break;
            case u'n': text += u'\n'; break;
            case u'r': text += u'\r'; break;
            case u't': text += u'\t'; break;
            case u'x':
                if (at + 2 > line.Length() || !IsHex(line[at + 1]) || !IsHex(line[at + 2])) return false;
                text += static_cast<char16_t>(HexValue(line[at + 1]) * 16 + HexValue(line[at + 2]));
                at += 2;
                break;
            default: return false;
        }
    }
    return false;
}

bool OnlyBlanksFrom(const UnicodeString& line, int at) {
    for (; at <= line.Length(); ++at)
        if (line[at] != u' ' && line[at] != u'\t') return false;
    return true;
}

bool ParseNumber(const UnicodeString& digits, int32_t& number) {
    if (digits.IsEmpty() || digits.Length() > 8) return false;
    uint32_t value = 0;
    for (int i = 1; i <= digits.Length(); ++i) {
        if (!IsHex(digits[i])) return false;
        value = value * 16 + static_cast<uint32_t>(HexValue(digits[i]));
    }
    number = static_cast<int32_t>(value);
    return true;
}

// "value" or dword:hex, and nothing but blanks behind.
bool ParseValue(const UnicodeString& line, int at, TRegistryValue& value) {
    if (at <= line.Length() && line[at] == u'"') {
        value.Type = TRegistryValue::Kind::Text;
        return Unquote(line, at, value.Text) && OnlyBlanksFrom(line, at);
    }
    const UnicodeString prefix = u"dword:";
    if (line.SubString(at, prefix.Length()) != prefix) return false;
    value.Type = TRegistryValue::Kind::Number;
    return ParseNumber(line.SubString(at + prefix.Length(), line.Length()).TrimRight(), value.Number);
}

UnicodeString FormatValue(const TRegistryValue& value) {
    if (value.Type == TRegistryValue::Kind::Text) return Quote(value.Text);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(static_cast<uint32_t>(value.Number)));
    return u"dword:" + UnicodeString::FromAscii(hex);
}

UnicodeString JoinKey(const TRegistryHive::KeyPath& key) {
    UnicodeString text = kRootName;
    for (const UnicodeString& part : key) text += u"\\" + part;
    return text;
}

// "[HKEY_CURRENT_USER\A\B]" -> {A, B}.
bool ParseSection(const UnicodeString& line, TRegistryHive::KeyPath& key) {
    const UnicodeString body = line.TrimRight();
    if (body.Length() < 2 || body[body.Length()] != u']') return false;
    const UnicodeString path = body.SubString(2, body.Length() - 2);
    if (path.SubString(1, kRootName.Length()).UpperCase() != kRootName) return false;
    const UnicodeString rest = path.SubString(kRootName.Length() + 1, path.Length());
    if (!rest.IsEmpty() && rest[1] != u'\\') return false;
    key = TRegistryHive::SplitPath(rest);
    return true;
}

// ---- the file on disk -------------------------------------------------------

enum class ReadResult { Read, Missing, Failed };

ReadResult ReadWholeFile(const UnicodeString& path, std::string& bytes) {
    try {
        struct stat info {};
        TPlainFile file = TPlainFile::OpenRegular(path, info);
        bytes = file.ReadAll();
        return ReadResult::Read;
    } catch (const EInOutError& error) {
        return error.ErrorCode == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    }
}

std::function<void()>& BeforeReplaceHook() {
    static std::function<void()> hook;
    return hook;
}

// Writes the file's new content beside it and renames it over the file; the
// rename is the moment the change takes effect, so a crash before it leaves
// the previous file as it was.
bool ReplaceFile(const UnicodeString& path, const std::string& bytes) {
    const UnicodeString temporary = path + u".tmp";
    try {
        TPlainFile file = TPlainFile::Open(temporary, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        file.WriteAll(bytes.data(), static_cast<int64_t>(bytes.size()));
        file.Sync();
        file.Close();
        if (BeforeReplaceHook()) BeforeReplaceHook()();
        RenameReplacing(temporary, path);
    } catch (const EInOutError&) {
        DeleteFile(temporary);
        return false;
    }
    try {
        TPlainFile::OpenFolder(ExtractFileDir(path)).Sync();
    } catch (const EInOutError&) {
        // The new file is in place; only its name may not have reached the disk yet.
    }
    return true;
}

// Keeps the damaged file under a new name (a hard link: the file itself stays
// in place until its replacement is complete).
bool KeepDamagedFile(const UnicodeString& path) {
    for (int n = 1; n <= 100; ++n) {
        const UnicodeString backup = path + u".damaged" + (n == 1 ? UnicodeString() : u"-" + IntToStr(n));
        try {
            LinkFile(path, backup);
            return true;
        } catch (const EInOutError& error) {
            if (error.ErrorCode != EEXIST) return false;
        }
    }
    return false;
}

// The exclusive lock on the lock file beside the registry file, held while
// the object lives.
class FileLock {
public:
    explicit FileLock(const UnicodeString& path) {
        try {
            file_ = TPlainFile::Open(path, O_RDWR | O_CREAT, 0600);
            locked_ = file_.Lock();
        } catch (const EInOutError&) {
            locked_ = false;
        }
    }
    bool Locked() const { return locked_; }

private:
    TPlainFile file_;
    bool locked_ = false;
};

}  // namespace

// ---- TRegistryHive -----------------------------------------------------------

TRegistryHive::KeyPath TRegistryHive::SplitPath(const UnicodeString& path) {
    KeyPath parts;
    UnicodeString part;
    for (int i = 1; i <= path.Length(); ++i) {
        if (path[i] != u'\\') {
            part += path[i];
        } else if (!part.IsEmpty()) {
            parts.push_back(part);
            part = UnicodeString();
        }
    }
    if (!part.IsEmpty()) parts.push_back(part);
    return parts;
}

UnicodeString TRegistryHive::Fold(const KeyPath& key) {
    UnicodeString folded;
    for (const UnicodeString& part : key) folded += u"\\" + part.LowerCase();
    return folded;
}

bool TRegistryHive::KeyExists(const KeyPath& key) const { return keys_.count(Fold(key)) != 0; }

void TRegistryHive::CreateKey(const KeyPath& key) {
    KeyPath path;
    keys_.try_emplace(Fold(path), Key{path, {}});
    for (const UnicodeString& part : key) {
        path.push_back(part);
        keys_.try_emplace(Fold(path), Key{path, {}});
    }
}

const TRegistryValue* TRegistryHive::FindValue(const KeyPath& key, const UnicodeString& name) const {
    const auto found = keys_.find(Fold(key));
    if (found == keys_.end()) return nullptr;
    const auto value = found->second.Values.find(name.LowerCase());
    return value == found->second.Values.end() ? nullptr : &value->second.second;
}

void TRegistryHive::SetValue(const KeyPath& key, const UnicodeString& name, const TRegistryValue& value) {
    CreateKey(key);
    auto& values = keys_[Fold(key)].Values;
    const auto [entry, added] = values.try_emplace(name.LowerCase(), name, value);
    if (!added) entry->second.second = value;
}

TRegistryHive TRegistryHive::Parse(const std::string& utf8) {
    TRegistryHive hive;
    std::string_view bytes(utf8);
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    // Bytes that are not UTF-8 are kept, as a value may be a folder's name
    // as the file system spells it; they are written back unchanged.
    const UnicodeString text = UnicodeString::FromFileName(bytes);
    Key* section = nullptr;
    int start = 1;
    while (start <= text.Length()) {
        int end = text.Pos(u'\n', start);
        if (end == 0) end = text.Length() + 1;
        UnicodeString line = text.SubString(start, end - start);
        if (!line.IsEmpty() && line[line.Length()] == u'\r') line.SetLength(line.Length() - 1);
        if (!hive.ParseLine(line, section)) hive.damaged_ = true;
        start = end + 1;
    }
    return hive;
}

// One line into the hive; false when it cannot be understood (a value under a
// section that could not be read is dropped with it).
bool TRegistryHive::ParseLine(const UnicodeString& line, Key*& section) {
    const UnicodeString trimmed = line.TrimLeft();
    if (trimmed.IsEmpty() || trimmed[1] == u';') return true;
    if (trimmed[1] == u'[') {
        KeyPath key;
        section = nullptr;
        if (!ParseSection(trimmed, key)) return false;
        CreateKey(key);
        section = &keys_[Fold(key)];
        return true;
    }
    if (section == nullptr) return false;
    UnicodeString name;
    int at = 1;
    if (trimmed[1] == u'@') {
        at = 2;
    } else if (!Unquote(trimmed, at, name)) {
        return false;
    }
    TRegistryValue value;
    if (at > trimmed.Length() || trimmed[at] != u'=' || !ParseValue(trimmed, at + 1, value)) return false;
    const auto [entry, added] = section->Values.try_emplace(name.LowerCase(), name, value);
    if (!added) entry->second.second = value;
    return true;
}

std::string TRegistryHive::Format() const {
    UnicodeString text = u"; Per-user registry (HKEY_CURRENT_USER) of Sandrel programs.\n";
    for (const auto& [folded, key] : keys_) {
        text += u"\n[" + JoinKey(key.Path) + u"]\n";
        for (const auto& [foldedName, entry] : key.Values) {
            const UnicodeString& name = entry.first;
            text += (name.IsEmpty() ? UnicodeString(u"@") : Quote(name)) + u'=' + FormatValue(entry.second) + u'\n';
        }
    }
    // A text that no bytes spell (an unpaired surrogate that was not read
    // from a name) is written with U+FFFD in its place.
    std::string bytes;
    text.ToFileName(bytes);
    return bytes;
}

// ---- TRegistryFile -------------------------------------------------------------

UnicodeString TRegistryFile::Location() {
    if (const char* file = std::getenv("SANDREL_REGISTRY_FILE"); file && *file)
        return UnicodeString::FromFileName(file);
    const UnicodeString config = GetRoamingAppDataFolder();
    return config.IsEmpty() ? UnicodeString() : config + u"/sandrel/registry.reg";
}

void TRegistryFile::SetBeforeReplaceHook(std::function<void()> hook) { BeforeReplaceHook() = std::move(hook); }

TRegistryHive TRegistryFile::Load() {
    const UnicodeString location = Location();
    std::string bytes;
    if (location.IsEmpty() || ReadWholeFile(location, bytes) != ReadResult::Read) return {};
    return TRegistryHive::Parse(bytes);
}

bool TRegistryFile::Update(const std::function<bool(TRegistryHive&)>& change) {
    const UnicodeString location = Location();
    if (location.IsEmpty()) return false;
    const UnicodeString folder = ExtractFileDir(location);
    if (!folder.IsEmpty() && !ForceDirectories(folder)) return false;
    FileLock lock(location + u".lock");
    if (!lock.Locked()) return false;

    std::string bytes;
    const ReadResult read = ReadWholeFile(location, bytes);
    if (read == ReadResult::Failed) return false;  // there but unreadable: leave it alone
    const bool exists = read == ReadResult::Read;
    TRegistryHive hive = TRegistryHive::Parse(bytes);
    if (!change(hive)) return true;
    if (exists && hive.Damaged() && !KeepDamagedFile(location)) return false;
    return ReplaceFile(location, hive.Format());
}
