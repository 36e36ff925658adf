#include "foundation/SaveByTempFileNames.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/Exceptions.h"
#include "platform/IOUtils.h"
#include "platform/SysUtils.h"

namespace orvik {

namespace {

constexpr int kRandomLength = 6;
// The longest file name Linux file systems take, in bytes.
constexpr size_t kLongestName = 255;
// Tries before a folder full of names of the pattern counts as a failure.
constexpr int kTries = 1000;

bool IsRandomCharacter(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// The length of a name in the bytes that the system has for it.
size_t NameBytes(const UnicodeString& name) {
    std::string bytes;
    return name.ToFileName(bytes) ? bytes.size() : name.ToUtf8().size();
}

// The name less its last character (both halves of a surrogate pair; an
// undecodable byte of a name is one character).
UnicodeString WithoutLastCharacter(UnicodeString name) {
    name.SetLength(name.Length() - 1);
    if (!name.IsEmpty() && IsHighSurrogate(name[name.Length()])) name.SetLength(name.Length() - 1);
    return name;
}

// The longest start of name, in whole characters, that leaves room for
// room more bytes in a file name.
UnicodeString CutToLeave(UnicodeString name, size_t room) {
    while (!name.IsEmpty() && NameBytes(name) + room > kLongestName) name = WithoutLastCharacter(name);
    return name;
}

// "." + name + "." + the prefix's first three characters; the target's name
// is shortened where the whole would be too long a file name.
UnicodeString NameStart(const UnicodeString& target, const UnicodeString& prefix) {
    const UnicodeString tail = u"." + prefix.SubString(1, 3);
    return u"." + CutToLeave(ExtractFileName(target), NameBytes(u"." + tail) + kRandomLength) + tail;
}

}  // namespace

UnicodeString SaveBackupName(const UnicodeString& target) {
    const UnicodeString extension = u".bak";
    const UnicodeString name = ExtractFileName(target);
    UnicodeString backup = ChangeFileExt(name, extension);
    if (backup == name) backup = name + extension;
    if (NameBytes(backup) <= kLongestName) return ExtractFilePath(target) + backup;
    // Too long a name: as much of it as fits, and never the target's own.
    UnicodeString start = CutToLeave(backup.SubString(1, backup.Length() - extension.Length()), NameBytes(extension));
    if (start + extension == name) start = WithoutLastCharacter(start);
    return ExtractFilePath(target) + start + extension;
}

TSaveTemporaryNames::TSaveTemporaryNames(const UnicodeString& target, const UnicodeString& prefix)
    : folder_(ExtractFilePath(target)), start_(NameStart(target, prefix)) {}

UnicodeString TSaveTemporaryNames::Take(const std::function<void(const UnicodeString& path)>& make) const {
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const UnicodeString path = folder_ + start_ + TPath::GetRandomFileName().SubString(1, kRandomLength);
        try {
            make(path);
            return path;
        } catch (const EInOutError& error) {
            if (error.ErrorCode != EEXIST) throw;
        }
    }
    RaiseInOutError("No free name for a temporary file in", folder_, EEXIST);
}

TPlainFile TSaveTemporaryNames::Create(mode_t mode) const {
    TPlainFile file;
    Take([&](const UnicodeString& path) { file = TPlainFile::Open(path, O_RDWR | O_CREAT | O_EXCL, mode); });
    return file;
}

bool TSaveTemporaryNames::IsOne(const UnicodeString& name) const {
    if (name.Length() != start_.Length() + kRandomLength || name.SubString(1, start_.Length()) != start_) return false;
    for (int i = start_.Length() + 1; i <= name.Length(); ++i)
        if (!IsRandomCharacter(name[i])) return false;
    return true;
}

void TSaveTemporaryNames::RemoveStale(const TPlainFile& folder, const UnicodeString& keep) const {
    for (const UnicodeString& name : folder.EntryNames()) {
        const UnicodeString path = folder_ + name;
        if (!IsOne(name) || path == keep) continue;
        try {
            struct stat status {};
            TPlainFile file = TPlainFile::Open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
            status = file.Status();
            // A saver that still lives holds its lock; the lock ends with it.
            if (!S_ISREG(status.st_mode) || file.TryLock() != TPlainFile::TTryLock::Locked) continue;
            RemoveFile(path);
        } catch (const EInOutError&) {
            // Left for a later save: this one does not depend on it.
        }
    }
}

}  // namespace orvik
