/*
 * Wraps Linux file descriptors and path system calls for the file layer, sending most calls
 * through SystemCalls() and repeating the ones a signal interrupts through Retrying. TPlainFile
 * owns one descriptor, which it closes on destruction or at Close, and keeps a path that its error
 * messages name. Failures become exceptions through RaiseCallError and RaiseInOutError; the Try
 * methods, TryLock and a few accepted errno values report them as results instead. The free
 * functions convert names with NativePath. They follow links, rename with or without replacing,
 * read extended attributes and create uniquely named temporary files.
 */
#include "platform/PlainFile.h"

#include <dirent.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <utility>

#include "platform/Exceptions.h"
#include "platform/SysUtils.h"
#include "platform/SystemCalls.h"

namespace {

// Repeats a call that a signal interrupted: the one place that does.
template <typename Call>
auto Retrying(Call call) {
    // Only EINTR repeats the call. Any other failure returns at once and leaves errno set for the
    // caller to examine.
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR) return result;
    }
}

// Names that cannot be converted, or that hold a NUL byte, raise EInOutError through NativePath.
std::string Native(const UnicodeString& path) { return NativePath(path); }
UnicodeString FromNative(std::string_view name) { return UnicodeString::FromFileName(name); }

// Errors by which copy_file_range says that it cannot copy between these two
// files at all (other file systems, kernels without it), as opposed to a
// failure of the copy itself.
bool KernelCopyUnavailable(int error) {
    // CopyTo falls back to its buffer for these errors, and only when the first call of a copy
    // gives them.
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EPERM;
}

// Errors by which flock(2) says that this file system has no locks.
bool NoLocksHere(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL || error == EBADF; }

// Moderate pieces: one huge write() is several times slower than the same
// bytes written a megabyte at a time.
constexpr int64_t kPiece = 1024 * 1024;
// A copy starts the disk's writing after every so many bytes.
constexpr int64_t kWriteBackPiece = 64 * 1024 * 1024;

// Whether the calling thread has the capability in force; false where
// the system does not say.
bool HasCapability(int capability) {
    // The version 3 header with pid 0 asks about the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (SystemCalls().CapGet(&header, data) != 0) return false;
    // Capabilities are packed 32 to a word: capability 35 is bit 3 of data[1].
    const auto index = static_cast<size_t>(capability / 32);
    return (data[index].effective & (1U << (capability % 32))) != 0;
}

}  // namespace

TFileIdentity TFileIdentity::Of(const struct stat& info) {
    // Gathers device, inode, size, modification and change times and link count, the fields that
    // identify a file and show whether it changed.
    return {static_cast<uint64_t>(info.st_dev),
            static_cast<uint64_t>(info.st_ino),
            info.st_size,
            info.st_mtim.tv_sec,
            info.st_mtim.tv_nsec,
            info.st_ctim.tv_sec,
            info.st_ctim.tv_nsec,
            static_cast<uint64_t>(info.st_nlink)};
}

// ---- TPlainFile ----------------------------------------------------------------

TPlainFile::~TPlainFile() {
    // A failing close is not reported here; Close is the way to learn of one.
    if (fd_ >= 0) SystemCalls().Close(fd_);
}

// The moved-from object is left with descriptor -1, so its destructor closes nothing.
TPlainFile::TPlainFile(TPlainFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

TPlainFile& TPlainFile::operator=(TPlainFile&& other) noexcept {
    // Self-assignment is skipped, because it would otherwise close the descriptor it keeps.
    if (this != &other) {
        if (fd_ >= 0) SystemCalls().Close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

TPlainFile TPlainFile::Open(const UnicodeString& path, int flags, mode_t mode) {
    const std::string native = Native(path);
    // O_CLOEXEC is always added so that the descriptor does not pass on to programs that are
    // started. mode matters only when the file is created.
    const int fd = Retrying([&] { return SystemCalls().Open(native.c_str(), flags | O_CLOEXEC, mode); });
    if (fd < 0) RaiseCallError("Cannot open file", path, "open", {path});
    return TPlainFile(fd, path);
}

TPlainFile TPlainFile::OpenRegular(const UnicodeString& path, struct stat& info) {
    // O_NONBLOCK keeps the open of a FIFO or device from waiting before the type check rejects it.
    // The descriptor closes when the exception leaves.
    TPlainFile file = Open(path, O_RDONLY | O_NONBLOCK);
    info = file.Status();
    // A folder is reported as EISDIR; any other kind of file is reported as EINVAL.
    if (!S_ISREG(info.st_mode)) RaiseInOutError("Not a regular file", path, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    return file;
}

TPlainFile TPlainFile::OpenFolder(const UnicodeString& path) {
    // An empty path opens the current folder, while path_ keeps the empty path as given.
    TPlainFile folder = Open(path.IsEmpty() ? UnicodeString(u".") : path, O_RDONLY | O_DIRECTORY);
    folder.path_ = path;
    return folder;
}

TPlainFile TPlainFile::OpenUnnamed(const UnicodeString& folder, mode_t mode) {
    const std::string native = Native(folder.IsEmpty() ? UnicodeString(u".") : folder);
    // O_TMPFILE makes a file without a name in folder. LinkAs is the only way it gets one.
    const int fd =
        Retrying([&] { return SystemCalls().OpenTemporary(native.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode); });
    if (fd < 0) RaiseCallError("Cannot create an unnamed file in", folder, "open", {folder});
    TPlainFile file(fd, folder);
    // Callers write it by its /proc name, which its errors name too: without
    // /proc it is of no use.
    file.path_ = file.DescriptorPath();
    // The stat through the /proc name proves that /proc is reachable. When it fails, the new file
    // closes as the exception leaves.
    struct stat info {};
    const std::string byName = Native(file.DescriptorPath());
    if (Retrying([&] { return SystemCalls().Stat(byName.c_str(), &info); }) != 0)
        RaiseCallError("Cannot reach an unnamed file through", file.DescriptorPath(), "stat", {file.DescriptorPath()});
    return file;
}

// Descriptor 7 gives "/proc/self/fd/7".
UnicodeString TPlainFile::DescriptorPath() const { return u"/proc/self/fd/" + IntToStr(fd_); }

void TPlainFile::LinkAs(const UnicodeString& path) const {
    const std::string source = Native(DescriptorPath());
    const std::string target = Native(path);
    // AT_SYMLINK_FOLLOW makes linkat link the open file that the /proc entry stands for, not the
    // entry itself. linkat fails when path already exists.
    if (Retrying([&] {
            return SystemCalls().LinkAt(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW);
        }) != 0)
        RaiseCallError("Cannot give the new file the name", path, "linkat", {DescriptorPath(), path});
}

std::vector<UnicodeString> TPlainFile::EntryNames() const {
    // The kernel's own record layout of getdents64.
    struct TEntryHeader {
        uint64_t Inode;
        int64_t Offset;
        uint16_t Length;
        uint8_t Type;
    };
    std::vector<UnicodeString> names;
    // Each getdents64 call fills the buffer with as many whole records as fit. The loop goes on
    // until a call returns 0 at the end of the folder.
    alignas(TEntryHeader) char buffer[32768];
    for (;;) {
        const ssize_t got = Retrying([&] { return SystemCalls().GetDents(fd_, buffer, sizeof buffer); });
        if (got < 0) RaiseCallError("Cannot read folder", path_, "getdents64", {path_});
        if (got == 0) return names;
        for (ssize_t at = 0; at < got;) {
            TEntryHeader header;
            // The header is copied out because a record inside the buffer need not be aligned for
            // the struct.
            std::memcpy(&header, buffer + at, sizeof header);
            // The name is NUL-terminated at its dirent64 offset. Length is the size of the whole
            // record, which leads to the next one.
            const std::string_view name(buffer + at + offsetof(struct dirent64, d_name));
            // Names come in the kernel's order, without "." and "..".
            if (name != "." && name != "..") names.push_back(FromNative(name));
            at += header.Length;
        }
    }
}

struct stat TPlainFile::Status() const {
    struct stat info {};
    if (Retrying([&] { return SystemCalls().FStat(fd_, &info); }) != 0)
        RaiseCallError("Cannot read file", path_, "fstat", {path_});
    return info;
}

// Read moves the file offset. ReadAt uses pread, which leaves the offset alone, so it can be
// const.
int64_t TPlainFile::Read(void* buffer, int64_t count) { return ReadLoop(buffer, count, -1); }

int64_t TPlainFile::ReadAt(void* buffer, int64_t count, int64_t position) const {
    return ReadLoop(buffer, count, position);
}

// The one read loop: read(2) at the offset (position -1) or pread(2), in
// moderate pieces, until count bytes or the end of the file.
int64_t TPlainFile::ReadLoop(void* buffer, int64_t count, int64_t position) const {
    auto* bytes = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        // A request for 2.5 MiB is read as 1 MiB, 1 MiB and 0.5 MiB. Short reads simply continue;
        // only a return of 0 ends the loop early.
        const auto piece = static_cast<size_t>(std::min(count - done, kPiece));
        const ssize_t got = Retrying([&] {
            return position < 0 ? SystemCalls().Read(fd_, bytes + done, piece)
                                : SystemCalls().PRead(fd_, bytes + done, piece, position + done);
        });
        if (got < 0) RaiseCallError("Cannot read file", path_, position < 0 ? "read" : "pread", {path_});
        // The result is less than count only at the end of the file.
        if (got == 0) break;
        done += got;
    }
    return done;
}

std::string TPlainFile::ReadAll() {
    std::string bytes;
    for (;;) {
        const size_t at = bytes.size();
        // The string grows by 64 KiB a round. Because Read is short only at the end of the file, a
        // short round ends the loop. A 100000-byte file takes 65536 and then 34464 bytes; a file
        // of exactly 65536 bytes takes one more round that reads 0.
        bytes.resize(at + 65536);
        const int64_t got = Read(bytes.data() + at, 65536);
        bytes.resize(at + static_cast<size_t>(got));
        if (got < 65536) return bytes;
    }
}

void TPlainFile::WriteAll(const void* buffer, int64_t count) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const ssize_t put = Retrying([&] {
            return SystemCalls().Write(fd_, bytes + done, static_cast<size_t>(std::min(count - done, kPiece)));
        });
        if (put < 0) RaiseCallError("Cannot write file", path_, "write", {path_});
        // A write that accepts nothing is reported as EIO, so the loop cannot spin forever.
        if (put == 0) RaiseCallError("Cannot write file", path_, "write", {path_}, EIO);
        done += put;
    }
}

// The kernel copies page cache to page cache (or shares the blocks, on file
// systems that can); where it cannot copy between these two files at all,
// the bytes pass through a buffer here.
void TPlainFile::CopyTo(TPlainFile& target, int64_t position, int64_t count) const {
    off_t from = position;
    int64_t left = count;
    // A copy may switch to the buffer only on its first call (left == count). A failure after
    // bytes have been copied raises instead.
    bool kernelCopy = true;
    std::unique_ptr<uint8_t[]> buffer;
    int64_t sinceWriteBack = 0;
    while (left > 0) {
        int64_t done = 0;
        if (kernelCopy) {
            const auto piece = static_cast<size_t>(std::min(left, kWriteBackPiece));
            // The kernel advances from through its pointer. With null for the target, the target's
            // own file offset is used and advanced, so copies continue where earlier writes ended.
            done = Retrying([&] { return SystemCalls().CopyFileRange(fd_, &from, target.fd_, nullptr, piece, 0); });
            if (done < 0 && left == count && KernelCopyUnavailable(errno)) {
                kernelCopy = false;
                // The same piece is then done again through the buffer.
                continue;
            }
            if (done < 0) RaiseCallError("Cannot copy file", path_, "copy_file_range", {path_, target.path_});
        } else {
            if (!buffer) buffer = std::make_unique_for_overwrite<uint8_t[]>(kPiece);
            // pread leaves the source offset alone, so from is advanced by hand.
            done = ReadAt(buffer.get(), std::min(left, kPiece), from);
            target.WriteAll(buffer.get(), done);
            from += done;
        }
        // Zero bytes means the source ended before count bytes were copied. Raising ends a loop
        // that would otherwise never finish.
        if (done == 0) RaiseInOutError("File became shorter while it was copied", path_, EIO);
        left -= done;
        // The disk writes what is copied while the copy goes on, instead of
        // all of it at the final sync.
        if ((sinceWriteBack += done) >= kWriteBackPiece) {
            target.StartWriteBack();
            sinceWriteBack = 0;
        }
    }
}

void TPlainFile::Truncate(int64_t size) {
    if (Retrying([&] { return SystemCalls().FTruncate(fd_, size); }) != 0)
        RaiseCallError("Cannot write file", path_, "ftruncate", {path_});
}

void TPlainFile::SetTimes(const timespec& accessed, const timespec& modified) {
    const timespec times[2] = {accessed, modified};
    if (Retrying([&] { return SystemCalls().FUtimens(fd_, times); }) != 0)
        RaiseCallError("Cannot set the file's times", path_, "futimens", {path_});
}

bool TPlainFile::TryChangeMode(mode_t mode) {
    // The Try methods report failure as false without raising; errno still holds the reason.
    return Retrying([&] { return SystemCalls().FChmod(fd_, mode); }) == 0;
}

bool TPlainFile::TryChangeOwner(uid_t owner, gid_t group) {
    return Retrying([&] { return SystemCalls().FChown(fd_, owner, group); }) == 0;
}

bool TPlainFile::TrySetAttribute(const std::string& name, const std::string& value) {
    return Retrying([&] { return SystemCalls().FSetXattr(fd_, name.c_str(), value.data(), value.size(), 0); }) == 0;
}

void TPlainFile::RemoveAttribute(const std::string& name) {
    if (Retrying([&] { return SystemCalls().FRemoveXattr(fd_, name.c_str()); }) == 0) return;
    // An attribute that is already missing, or a file system without attributes, counts as
    // removed.
    if (errno == ENODATA || errno == EOPNOTSUPP || errno == ENOSYS) return;
    RaiseCallError("Cannot remove an attribute of", path_, "fremovexattr", {path_});
}

void TPlainFile::StartWriteBack() {
    // Offset 0 with length 0 covers the whole file. The writing is only started, not waited for,
    // and its result is ignored.
    Retrying([&] { return SystemCalls().SyncFileRange(fd_, 0, 0, SYNC_FILE_RANGE_WRITE); });
}

void TPlainFile::Sync() {
    // EINVAL, which fsync gives for files that cannot be synced, is not treated as an error.
    if (Retrying([&] { return SystemCalls().FSync(fd_); }) != 0 && errno != EINVAL)
        RaiseCallError("Cannot write file to disk", path_, "fsync", {path_});
}

bool TPlainFile::Lock() {
    // Waits until the exclusive lock is free; a signal during the wait only repeats the call.
    if (Retrying([&] { return SystemCalls().Flock(fd_, LOCK_EX); }) == 0) return true;
    if (NoLocksHere(errno)) return false;
    RaiseCallError("Cannot lock file", path_, "flock", {path_});
}

TPlainFile::TTryLock TPlainFile::TryLock() {
    if (Retrying([&] { return SystemCalls().Flock(fd_, LOCK_EX | LOCK_NB); }) == 0) return TTryLock::Locked;
    // EWOULDBLOCK, like any error not in NoLocksHere, is reported as HeldElsewhere.
    return NoLocksHere(errno) ? TTryLock::NoLocks : TTryLock::HeldElsewhere;
}

void TPlainFile::Close() {
    if (fd_ < 0) return;
    // Not repeated on EINTR: Linux has released the descriptor already.
    if (SystemCalls().Close(std::exchange(fd_, -1)) != 0) RaiseCallError("Cannot write file", path_, "close", {path_});
}

// ---- paths ---------------------------------------------------------------------------

std::string NativePath(const UnicodeString& path) {
    // EILSEQ marks a name with no byte form. EINVAL marks an embedded NUL, which would cut the
    // name short once it became a C string.
    std::string bytes;
    if (!path.ToFileName(bytes)) RaiseInOutError("No file has the name", path, EILSEQ);
    if (bytes.find('\0') != std::string::npos) RaiseInOutError("No file has the name", path, EINVAL);
    return bytes;
}

bool PathStatus(const UnicodeString& path, struct stat& info) {
    const std::string native = Native(path);
    // lstat describes a link itself, not its target. ENOENT and ENOTDIR mean that nothing is
    // there, which answers false.
    if (Retrying([&] { return SystemCalls().LStat(native.c_str(), &info); }) == 0) return true;
    if (errno == ENOENT || errno == ENOTDIR) return false;
    RaiseCallError("Cannot read file", path, "lstat", {path});
}

std::vector<std::string> AttributeNames(const UnicodeString& path) {
    const std::string native = Native(path);
    // The list may grow between asking its size and reading it.
    for (;;) {
        // A first call with no buffer asks for the size. ERANGE on the second call means the list
        // grew, and the loop asks again.
        const ssize_t size = Retrying([&] { return SystemCalls().LListXattr(native.c_str(), nullptr, 0); });
        if (size < 0 && (errno == EOPNOTSUPP || errno == ENOSYS)) return {};
        if (size < 0) RaiseCallError("Cannot list the attributes of", path, "llistxattr", {path});
        std::string list(static_cast<size_t>(size), '\0');
        const ssize_t got =
            Retrying([&] { return SystemCalls().LListXattr(native.c_str(), list.data(), list.size()); });
        if (got < 0 && errno == ERANGE) continue;
        if (got < 0) RaiseCallError("Cannot list the attributes of", path, "llistxattr", {path});
        std::vector<std::string> names;
        // The list is NUL-separated: "user.a\0user.b\0" gives two names.
        for (size_t at = 0; at < static_cast<size_t>(got);) {
            names.emplace_back(list.c_str() + at);
            at += names.back().size() + 1;
        }
        return names;
    }
}

std::string AttributeValue(const UnicodeString& path, const std::string& name) {
    // The kernel's limit for one value.
    constexpr size_t kLargestValue = 65536;
    const std::string native = Native(path);
    // A buffer of the largest possible size lets one call succeed; it is then cut down to the
    // value's length.
    std::string value(kLargestValue, '\0');
    const ssize_t got =
        Retrying([&] { return SystemCalls().LGetXattr(native.c_str(), name.c_str(), value.data(), value.size()); });
    if (got < 0) RaiseCallError("Cannot read an attribute of", path, "lgetxattr", {path});
    value.resize(static_cast<size_t>(got));
    return value;
}

UnicodeString ResolveFileLinks(const UnicodeString& path) {
    // The kernel's own limit for links followed in one lookup.
    constexpr int kMostLinks = 40;
    UnicodeString current = path;
    // Each round follows one link. An absolute target replaces the path; any other target is
    // joined to the folder of the current path.
    for (int followed = 0;; ++followed) {
        struct stat info {};
        if (!PathStatus(current, info)) {
            // A missing start path is returned as given. A missing path reached through a link is
            // a dangling link, and raises.
            if (followed > 0) RaiseInOutError("Link leads nowhere", path, ENOENT);
            return current;
        }
        if (!S_ISLNK(info.st_mode)) return current;
        // The 41st link in a chain raises ELOOP.
        if (followed == kMostLinks) RaiseInOutError("Too many links", path, ELOOP);
        char target[PATH_MAX];
        const std::string native = Native(current);
        const ssize_t length = Retrying([&] { return SystemCalls().ReadLink(native.c_str(), target, sizeof target); });
        if (length < 0) RaiseCallError("Cannot read link", current, "readlink", {current});
        // A result that fills the whole buffer may be cut short, so it is rejected.
        if (length == static_cast<ssize_t>(sizeof target)) RaiseInOutError("Cannot read link", current, ENAMETOOLONG);
        const UnicodeString text = UnicodeString::FromFileName(std::string_view(target, static_cast<size_t>(length)));
        current = !text.IsEmpty() && text[1] == PathDelim ? text : ExtractFilePath(current) + text;
    }
}

UnicodeString CanonicalFilePath(const UnicodeString& path) {
    UnicodeString resolved;
    // Link errors fall back to the path as given. Only its folder goes to realpath, so the final
    // name need not exist; any failure answers the unresolved path.
    try {
        resolved = ResolveFileLinks(path);
    } catch (const EInOutError&) {
        resolved = path;
    }
    const UnicodeString folder = ExtractFilePath(resolved);
    std::string native = ".";
    try {
        if (!folder.IsEmpty()) native = Native(folder);
    } catch (const EInOutError&) {
        return resolved;
    }
    const std::unique_ptr<char, decltype(&std::free)> real(realpath(native.c_str(), nullptr), &std::free);
    if (!real) return resolved;
    return IncludeTrailingPathDelimiter(UnicodeString::FromFileName(real.get())) + ExtractFileName(resolved);
}

void RenameWithoutReplacing(const UnicodeString& from, const UnicodeString& to) {
    const std::string source = Native(from);
    const std::string target = Native(to);
    const TSystemCalls& calls = SystemCalls();
    // RENAME_NOREPLACE renames in one step and fails when to exists. Only an unsupported operation
    // leads to the fallbacks below.
    if (Retrying(
            [&] { return calls.RenameAt2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE); }) == 0)
        return;
    if (!OperationUnsupported(errno)) RaiseCallError("Cannot rename file", from, "renameat2", {from, to});
    // A new link fails when the name is taken; the old name then goes.
    if (Retrying([&] { return calls.Link(source.c_str(), target.c_str()); }) == 0) {
        if (Retrying([&] { return calls.Unlink(source.c_str()); }) == 0) return;
        const int error = errno;
        Retrying([&] { return calls.Unlink(target.c_str()); });
        RaiseCallError("Cannot rename file", from, "unlink", {from}, error);
    }
    if (!OperationUnsupported(errno)) RaiseCallError("Cannot rename file", from, "link", {from, to});
    // The last resort checks that to is free, then uses a plain rename.
    struct stat info {};
    if (PathStatus(to, info)) RaiseInOutError("Cannot rename file", from, EEXIST);
    if (Retrying([&] { return calls.Rename(source.c_str(), target.c_str()); }) != 0)
        RaiseCallError("Cannot rename file", from, "rename", {from, to});
}

void RenameReplacing(const UnicodeString& from, const UnicodeString& to) {
    const std::string source = Native(from);
    const std::string target = Native(to);
    // rename replaces an existing to in a single step.
    if (Retrying([&] { return SystemCalls().Rename(source.c_str(), target.c_str()); }) != 0)
        RaiseCallError("Cannot rename file", from, "rename", {from, to});
}

void ExchangeNames(const UnicodeString& a, const UnicodeString& b) {
    const std::string first = Native(a);
    const std::string second = Native(b);
    // RENAME_EXCHANGE swaps both names at once, so both must exist.
    if (Retrying([&] {
            return SystemCalls().RenameAt2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE);
        }) != 0)
        RaiseCallError("Cannot exchange the names of", a, "renameat2", {a, b});
}

bool MayMoveEntry(const struct stat& folder, const struct stat& entry) {
    // Only the sticky bit is checked. In a sticky folder only the entry's owner, the folder's
    // owner or a holder of CAP_FOWNER may move the entry; without the bit this answers true.
    if ((folder.st_mode & S_ISVTX) == 0) return true;
    const uid_t self = geteuid();
    return entry.st_uid == self || folder.st_uid == self || HasCapability(CAP_FOWNER);
}

void LinkFile(const UnicodeString& from, const UnicodeString& to) {
    const std::string source = Native(from);
    const std::string target = Native(to);
    if (Retrying([&] { return SystemCalls().Link(source.c_str(), target.c_str()); }) != 0)
        RaiseCallError("Cannot link file", from, "link", {from, to});
}

void RemoveFile(const UnicodeString& path) {
    const std::string native = Native(path);
    if (Retrying([&] { return SystemCalls().Unlink(native.c_str()); }) != 0)
        RaiseCallError("Cannot delete file", path, "unlink", {path});
}

void MakeFolder(const UnicodeString& path) {
    const std::string native = Native(path);
    // The mode 0777 is reduced by the process umask.
    if (Retrying([&] { return SystemCalls().MkDir(native.c_str(), 0777); }) != 0)
        RaiseCallError("Cannot create folder", path, "mkdir", {path});
}

void RemoveFolder(const UnicodeString& path) {
    const std::string native = Native(path);
    if (Retrying([&] { return SystemCalls().RmDir(native.c_str()); }) != 0)
        RaiseCallError("Cannot remove folder", path, "rmdir", {path});
}

bool OperationUnsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EPERM;
}

UnicodeString CreateUniqueFile(const UnicodeString& folder, const UnicodeString& prefix, mode_t mode) {
    // Each thread seeds its own generator once, so threads share no generator state.
    thread_local std::mt19937 random{std::random_device{}()};
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char hex[16];
        // 24 random bits become six hex digits. With prefix "x" the name is folder +
        // "x0A1B2C.tmp", so folder must end with a delimiter.
        std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(random() & 0xFFFFFF));
        const UnicodeString path = folder + prefix + UnicodeString::FromAscii(hex) + u".tmp";
        TPlainFile file;
        try {
            // O_EXCL fails with EEXIST on a taken name, and only that error tries another name;
            // any other error propagates. After 1000 taken names the call raises EEXIST.
            file = TPlainFile::Open(path, O_WRONLY | O_CREAT | O_EXCL, mode);
        } catch (const EInOutError& error) {
            if (error.ErrorCode != EEXIST) throw;
            continue;
        }
        try {
            // Only the name is returned, so the file is closed. When close fails, the file is
            // removed before the error propagates.
            file.Close();
        } catch (const EInOutError&) {
            // Made but not usable: it goes again.
            const std::string native = Native(path);
            Retrying([&] { return SystemCalls().Unlink(native.c_str()); });
            throw;
        }
        return path;
    }
    RaiseInOutError("Cannot create a temporary file in", folder, EEXIST);
}
