#include "platform/SettingsFiles.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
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

// Links (or copies) the regular file to the first free kept name; a kept
// name that is already this very file is taken as it is. Empty when nothing
// could be kept.
UnicodeString KeepAside(const UnicodeString& file, const TFileIdentity& identity) {
    try {
        for (int n = 1; n <= kMostKeptCopies; ++n) {
            const UnicodeString name = KeptName(file, n);
            struct stat existing {};
            if (PathStatus(name, existing)) {
                if (TFileIdentity::Of(existing).SameFile(identity)) return name;
                continue;
            }
            try {
                LinkFile(file, name);
            } catch (const EInOutError& error) {
                if (error.ErrorCode == EEXIST) continue;
                CopyAside(file, name);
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

struct TNoticeBoard {
    std::mutex Lock;
    std::set<UnicodeString> Told;
    std::vector<TDamagedFileNotice> Pending;
};

TNoticeBoard& Board() {
    static TNoticeBoard board;
    return board;
}

// Once for each version of a damaged file under its name.
void Tell(const UnicodeString& file, const TFileIdentity& identity, const UnicodeString& keptAs) {
    const UnicodeString told = file + u'\n' + IntToStr(static_cast<int64_t>(identity.Device)) + u':' +
                               IntToStr(static_cast<int64_t>(identity.Inode)) + u':' + IntToStr(identity.Size) + u':' +
                               IntToStr(identity.ModifiedSeconds) + u'.' + IntToStr(identity.ModifiedNanoseconds);
    TNoticeBoard& board = Board();
    const std::lock_guard<std::mutex> lock(board.Lock);
    if (board.Told.insert(told).second) board.Pending.push_back({file, keptAs});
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
        return error.ErrorCode == ENOENT || error.ErrorCode == ENOTDIR ? TFileRead::Missing : TFileRead::Unreadable;
    }
}

UnicodeString TSettingsFiles::KeepDamaged(const UnicodeString& path) {
    UnicodeString keptAs;
    TFileIdentity identity;
    try {
        const UnicodeString file = ResolveFileLinks(path);
        struct stat info {};
        if (PathStatus(file, info)) {
            identity = TFileIdentity::Of(info);
            if (S_ISREG(info.st_mode)) keptAs = KeepAside(file, identity);
        }
    } catch (const EInOutError&) {
        // A link leading nowhere (or in a loop) holds nothing to keep.
    }
    Tell(path, identity, keptAs);
    return keptAs;
}

std::vector<TDamagedFileNotice> TSettingsFiles::TakeNotices() {
    TNoticeBoard& board = Board();
    const std::lock_guard<std::mutex> lock(board.Lock);
    std::vector<TDamagedFileNotice> notices = std::move(board.Pending);
    board.Pending.clear();
    return notices;
}
