#include "platform/SettingsFiles.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "platform/Exceptions.h"
#include "platform/PlainFile.h"
#include "platform/SysUtils.h"

namespace {

constexpr int kMostKeptCopies = 100;

UnicodeString KeptName(const UnicodeString& file, int n) {
    return file + u".damaged" + (n == 1 ? UnicodeString() : u"-" + IntToStr(n));
}

// A copy for file systems without hard links; the name must be new.
void CopyAside(const UnicodeString& file, const UnicodeString& name) {
    struct stat info {};
    TPlainFile source = TPlainFile::OpenRegular(file, info);
    TPlainFile target = TPlainFile::Open(name, O_WRONLY | O_CREAT | O_EXCL, 0600);
    try {
        source.CopyTo(target, 0, info.st_size);
        target.Sync();
        target.Close();
    } catch (const EInOutError&) {
        DeleteFile(name);
        throw;
    }
}

// Whether the kept name holds the same bytes as the file: a copy made where
// there are no hard links, or a link on a file system whose inode numbers
// are not stable (some network and FUSE mounts).
bool SameBytes(const UnicodeString& file, const UnicodeString& kept, int64_t size) {
    if (size > TSettingsFiles::MaxSize) return false;
    std::string mine, theirs;
    return ReadFileUpTo(file, size, mine) == TFileRead::Read && ReadFileUpTo(kept, size, theirs) == TFileRead::Read &&
           mine == theirs;
}

// Whether name already keeps this file.
bool KeepsFile(const UnicodeString& file, const TFileIdentity& identity, const UnicodeString& name,
               const struct stat& existing) {
    if (!S_ISREG(existing.st_mode)) return false;
    const TFileIdentity kept = TFileIdentity::Of(existing);
    return kept.SameFile(identity) || (kept.Size == identity.Size && SameBytes(file, name, identity.Size));
}

// Links (or copies) the regular file to the first free kept name; a kept
// name that already keeps this file is taken as it is. Empty when nothing
// could be kept.
UnicodeString KeepAside(const UnicodeString& file, const TFileIdentity& identity) {
    try {
        for (int n = 1; n <= kMostKeptCopies; ++n) {
            const UnicodeString name = KeptName(file, n);
            struct stat existing {};
            if (PathStatus(name, existing)) {
                if (KeepsFile(file, identity, name, existing)) return name;
                continue;
            }
            try {
                LinkFile(file, name);
            } catch (const EInOutError& error) {
                if (error.ErrorCode != EEXIST) {
                    CopyAside(file, name);
                } else if (PathStatus(name, existing) && KeepsFile(file, identity, name, existing)) {
                    return name;  // another program kept it just now
                } else {
                    continue;
                }
            }
            try {
                TPlainFile::OpenFolder(ExtractFileDir(file)).Sync();
            } catch (const EInOutError&) {
                // The copy exists; only its name may not have reached the disk yet.
            }
            return name;
        }
    } catch (const EInOutError&) {
        // Neither a link nor a copy could be made.
    }
    return {};
}

// The version of a file under its name, as one notice is told for it.
UnicodeString VersionKey(const UnicodeString& file, const TFileIdentity& identity) {
    return file + u'\n' + IntToStr(static_cast<int64_t>(identity.Device)) + u':' +
           IntToStr(static_cast<int64_t>(identity.Inode)) + u':' + IntToStr(identity.Size) + u':' +
           IntToStr(identity.ModifiedSeconds) + u'.' + IntToStr(identity.ModifiedNanoseconds);
}

struct TNoticeBoard {
    std::mutex Lock;
    // By VersionKey: where each version was kept (empty: it was not).
    std::map<UnicodeString, UnicodeString> Told;
    // The versions that a notice taken said are left alone.
    std::set<UnicodeString> ToldLeftAlone;
    // Each with its VersionKey.
    std::vector<std::pair<UnicodeString, TSettingsFileNotice>> Pending;
};

TNoticeBoard& Board() {
    static TNoticeBoard board;
    return board;
}

// Once for each version of a file under its name.
void Tell(const UnicodeString& file, const TFileIdentity& identity, const TSettingsFileNotice& notice) {
    TNoticeBoard& board = Board();
    const std::lock_guard<std::mutex> lock(board.Lock);
    const UnicodeString version = VersionKey(file, identity);
    const auto [told, first] = board.Told.emplace(version, notice.KeptAs);
    if (first)
        board.Pending.emplace_back(version, notice);
    else if (told->second.IsEmpty())
        told->second = notice.KeptAs;
}

// Where this version of the file was kept earlier in this process, while
// that name still holds it; empty when it was not.
UnicodeString KeptEarlier(const UnicodeString& file, const TFileIdentity& identity) {
    UnicodeString kept;
    {
        TNoticeBoard& board = Board();
        const std::lock_guard<std::mutex> lock(board.Lock);
        const auto told = board.Told.find(VersionKey(file, identity));
        if (told != board.Told.end()) kept = told->second;
    }
    struct stat existing {};
    try {
        if (!kept.IsEmpty() && PathStatus(kept, existing) && S_ISREG(existing.st_mode)) return kept;
    } catch (const EInOutError&) {
        // Gone, or out of reach: kept anew.
    }
    return {};
}

TFileIdentity IdentityOf(const UnicodeString& path, bool& regular) {
    struct stat info {};
    regular = false;
    if (!PathStatus(path, info)) return {};
    regular = S_ISREG(info.st_mode);
    return TFileIdentity::Of(info);
}

// The version of the file that path names now (links followed); none for
// a link leading nowhere.
TFileIdentity CurrentIdentity(const UnicodeString& path) {
    try {
        bool regular = false;
        return IdentityOf(ResolveFileLinks(path), regular);
    } catch (const EInOutError&) {
        return {};
    }
}

}  // namespace

TFileRead ReadFileUpTo(const UnicodeString& path, int64_t limit, std::string& bytes) {
    bytes.clear();
    try {
        struct stat info {};
        TPlainFile file = TPlainFile::OpenRegular(path, info);
        if (info.st_size > limit) return TFileRead::TooLarge;
        // The file may grow while it is read: the limit holds for what is read.
        bytes.resize(static_cast<size_t>(info.st_size) + 1);
        int64_t count = file.Read(bytes.data(), static_cast<int64_t>(bytes.size()));
        while (count == static_cast<int64_t>(bytes.size()) && count <= limit) {
            bytes.resize(std::min<size_t>(bytes.size() * 2, static_cast<size_t>(limit) + 1));
            count += file.Read(bytes.data() + count, static_cast<int64_t>(bytes.size()) - count);
        }
        bytes.resize(static_cast<size_t>(count));
        if (count > limit) {
            bytes.clear();
            return TFileRead::TooLarge;
        }
        return TFileRead::Read;
    } catch (const EInOutError& error) {
        bytes.clear();
        if (error.ErrorCode == ENOENT || error.ErrorCode == ENOTDIR) return TFileRead::Missing;
        if (error.ErrorCode == EACCES || error.ErrorCode == EPERM) return TFileRead::Denied;
        return TFileRead::Unreadable;
    }
}

UnicodeString TSettingsFiles::KeepDamaged(const UnicodeString& path) {
    UnicodeString file = path;
    TFileIdentity identity;
    bool regular = false;
    try {
        file = ResolveFileLinks(path);
        identity = IdentityOf(file, regular);
    } catch (const EInOutError&) {
        // A link leading nowhere (or in a loop) holds nothing to keep.
    }
    UnicodeString keptAs = KeptEarlier(path, identity);
    if (keptAs.IsEmpty() && regular) keptAs = KeepAside(file, identity);
    Tell(path, identity, {path, TSettingsFileFault::Damaged, keptAs});
    return keptAs;
}

void TSettingsFiles::LeaveAlone(const UnicodeString& path, TSettingsFileFault fault) {
    Tell(path, CurrentIdentity(path), {path, fault, UnicodeString()});
}

bool TSettingsFiles::ToldLeftAlone(const UnicodeString& path) {
    const UnicodeString version = VersionKey(path, CurrentIdentity(path));
    TNoticeBoard& board = Board();
    const std::lock_guard<std::mutex> lock(board.Lock);
    return board.ToldLeftAlone.count(version) != 0;
}

std::vector<TSettingsFileNotice> TSettingsFiles::TakeNotices() {
    TNoticeBoard& board = Board();
    const std::lock_guard<std::mutex> lock(board.Lock);
    std::vector<TSettingsFileNotice> notices;
    for (auto& [version, notice] : board.Pending) {
        if (notice.KeptAs.IsEmpty()) board.ToldLeftAlone.insert(version);
        notices.push_back(std::move(notice));
    }
    board.Pending.clear();
    return notices;
}
