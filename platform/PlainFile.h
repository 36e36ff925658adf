#pragma once
// The one plain file layer under the streams, the lazy buffer, the file
// routines, the registry file and the safe save: an owning descriptor with
// whole reads and writes, sync and lock, and the path operations a save
// needs. Every system call goes through the table of SystemCalls.h, an
// interrupted call (EINTR) is repeated here and nowhere else, and every
// failure raises EInOutError with the system's text and error number.

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/UnicodeString.h"

// Which file (device, inode) and which version of it (size, modification
// and change times, and its number of names): what a save compares to tell
// whether a file is still the one loaded. The change time is the kernel's
// own: no program can set it back, as one can the modification time after
// rewriting a file.
struct TFileIdentity {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t Size = 0;
    int64_t ModifiedSeconds = 0;
    int64_t ModifiedNanoseconds = 0;
    int64_t ChangedSeconds = 0;
    int64_t ChangedNanoseconds = 0;
    uint64_t Links = 0;

    static TFileIdentity Of(const struct stat& info);
    bool SameFile(const TFileIdentity& other) const { return Device == other.Device && Inode == other.Inode; }
    // True when this later status of the file shows no change to its bytes
    // since then: the same file, size and modification time, and the same
    // change time unless the file gained or lost a name meanwhile (which
    // moves the change time too, as when another program renames a new
    // version over it).
    bool UnchangedSince(const TFileIdentity& then) const {
        return SameFile(then) && Size == then.Size && ModifiedSeconds == then.ModifiedSeconds &&
               ModifiedNanoseconds == then.ModifiedNanoseconds &&
               ((ChangedSeconds == then.ChangedSeconds && ChangedNanoseconds == then.ChangedNanoseconds) ||
                Links != then.Links);
    }
    // The same but for the change time and names, both of which a rename
    // of the file moves.
    bool SameButChangeTime(const TFileIdentity& other) const {
        return SameFile(other) && Size == other.Size && ModifiedSeconds == other.ModifiedSeconds &&
               ModifiedNanoseconds == other.ModifiedNanoseconds;
    }
    bool operator==(const TFileIdentity&) const = default;
};

class TPlainFile {
public:
    TPlainFile() = default;
    // Closes the descriptor; an error then is not reported (use Close).
    ~TPlainFile();
    TPlainFile(const TPlainFile&) = delete;
    TPlainFile& operator=(const TPlainFile&) = delete;
    TPlainFile(TPlainFile&& other) noexcept;
    TPlainFile& operator=(TPlainFile&& other) noexcept;

    // Opens an existing regular file for reading and tells its status. The
    // open never waits (a FIFO without a writer is refused at once, like
    // every other file that is not a regular file).
    static TPlainFile OpenRegular(const UnicodeString& path, struct stat& info);
    // open(2) with the given flags (O_CLOEXEC is added) and creation mode.
    static TPlainFile Open(const UnicodeString& path, int flags, mode_t mode = 0666);
    // A folder, for locking and syncing; "" is the current folder.
    static TPlainFile OpenFolder(const UnicodeString& path);
    // A new file without a name in folder ("" is the current folder), open
    // for reading and writing, with mode (less the umask): it vanishes when
    // closed unless LinkAs names it first. Its Path() is its /proc name (see
    // DescriptorPath). Raises EInOutError; its ErrorCode says, among others,
    // that the file system has no unnamed files (see OperationUnsupported)
    // or that /proc, through which the file is reached by name, is not
    // there (ENOENT).
    static TPlainFile OpenUnnamed(const UnicodeString& folder, mode_t mode);

    bool IsOpen() const { return fd_ >= 0; }
    int Handle() const { return fd_; }
    const UnicodeString& Path() const { return path_; }
    // A path that names this open file while the descriptor stays open
    // (under /proc/self/fd), also for a file without a name of its own.
    UnicodeString DescriptorPath() const;
    // Gives the open file (also one without a name) the name path, which
    // must be free. Raises EInOutError.
    void LinkAs(const UnicodeString& path) const;
    // The names in this folder, "." and ".." left out.
    std::vector<UnicodeString> EntryNames() const;

    struct stat Status() const;
    // Reads from the file's offset until count bytes are read or the file
    // ends; answers how many were read.
    int64_t Read(void* buffer, int64_t count);
    // The same from position on, leaving the offset alone.
    int64_t ReadAt(void* buffer, int64_t count, int64_t position) const;
    // Everything from the file's offset to its end.
    std::string ReadAll();
    // Writes all count bytes.
    void WriteAll(const void* buffer, int64_t count);
    // Appends count bytes of this file from position on to target: copied
    // inside the kernel where it can, else through a buffer, the target's
    // write-back started as the copy goes. Raises when this file ends before.
    void CopyTo(TPlainFile& target, int64_t position, int64_t count) const;
    void Truncate(int64_t size);
    void SetTimes(const timespec& accessed, const timespec& modified);
    // Changes mode bits and owner; false (nothing raised) when refused.
    bool TryChangeMode(mode_t mode);
    bool TryChangeOwner(uid_t owner, gid_t group);
    // Sets an extended attribute (the access list is system.posix_acl_access);
    // false (nothing raised) when refused.
    bool TrySetAttribute(const std::string& name, const std::string& value);
    // Removes an extended attribute; one that is not there, or a file system
    // without them, is no failure. Raises EInOutError.
    void RemoveAttribute(const std::string& name);
    // Has the kernel start writing the file's changed pages to the disk now,
    // without waiting, so that a later Sync waits for less. A failure is left
    // for Sync to report.
    void StartWriteBack();
    // Flushes content and metadata to the disk. A file system that cannot
    // sync this kind of file (EINVAL) counts as done.
    void Sync();
    // Takes the exclusive advisory lock (flock), waiting for it; released
    // when the descriptor closes. False when the file system has no locks.
    bool Lock();
    // The same without waiting: whether it took the lock, another open file
    // holds one on this file (or the attempt failed otherwise), or the file
    // system has no locks.
    enum class TTryLock { Locked, HeldElsewhere, NoLocks };
    TTryLock TryLock();
    // Closes now, raising for an error reported only then.
    void Close();

private:
    TPlainFile(int fd, const UnicodeString& path) : fd_(fd), path_(path) {}
    int64_t ReadLoop(void* buffer, int64_t count, int64_t position) const;

    int fd_ = -1;
    UnicodeString path_;
};

// The bytes by which the system knows path (UnicodeString::ToFileName).
// Raises EInOutError (EILSEQ) for a text that no bytes spell, and (EINVAL)
// for one holding U+0000, which the system would take as its end: either
// would name another file.
std::string NativePath(const UnicodeString& path);

// The status of the path itself (a link is not followed); false when
// nothing has that name. Raises for other failures.
bool PathStatus(const UnicodeString& path, struct stat& info);
// The names of the extended attributes of path (a link itself is not
// followed); none where the file system has none. Raises EInOutError.
std::vector<std::string> AttributeNames(const UnicodeString& path);
// The value of one of them. Raises EInOutError (ENODATA when it is gone).
std::string AttributeValue(const UnicodeString& path, const std::string& name);
// The path with a symbolic link at its end followed, through a chain of
// links, relative ones against their own folder. A path that is no link, or
// names nothing, comes back as it is; a link leading nowhere (or in a loop)
// raises.
UnicodeString ResolveFileLinks(const UnicodeString& path);
// The file's path with every link resolved and no "." or ".." left, for
// telling whether two paths name one file; the path as it is when its
// folder cannot be resolved.
UnicodeString CanonicalFilePath(const UnicodeString& path);

// Renames from to to, never replacing anything at to (EEXIST then): with
// renameat2(RENAME_NOREPLACE); where the file system has no such rename, by
// a hard link and the removal of the old name (undone when the removal
// fails); where it has no hard links either (vfat, exFAT, some network and
// FUSE mounts), by a plain rename once to is seen to be free. That last way
// is exclusive only while the caller holds the folder's lock against every
// other writer of these names.
void RenameWithoutReplacing(const UnicodeString& from, const UnicodeString& to);
// rename(2): replaces to in one step.
void RenameReplacing(const UnicodeString& from, const UnicodeString& to);
// Swaps the files named a and b in one step (renameat2 RENAME_EXCHANGE);
// both names must exist. Raises EInOutError, whose ErrorCode answers
// OperationUnsupported where the file system has no such rename.
void ExchangeNames(const UnicodeString& a, const UnicodeString& b);
// Whether the process may rename or remove a name of the file whose status
// is entry in the folder whose status is folder. In a folder with the
// sticky bit (mode 1777, as /tmp) only the file's owner, the folder's owner
// or a process with CAP_FOWNER may; link(2) knows no such rule, so a second
// name made there may be one that the process can never remove.
bool MayMoveEntry(const struct stat& folder, const struct stat& entry);
void LinkFile(const UnicodeString& from, const UnicodeString& to);
void RemoveFile(const UnicodeString& path);
void MakeFolder(const UnicodeString& path);
// Removes an empty folder; raises EInOutError (ENOTEMPTY when it is not).
void RemoveFolder(const UnicodeString& path);
// Whether an error number says that the file system (or a filter in front
// of it) has no such operation, so that another way may serve: EINVAL,
// ENOSYS, EOPNOTSUPP, EPERM.
bool OperationUnsupported(int error);
// Creates a new empty file named folder + prefix + six random hexadecimal
// digits + ".tmp" with the given mode (less the umask) and answers its path;
// folder is "" or ends with the delimiter ("" is the current folder).
UnicodeString CreateUniqueFile(const UnicodeString& folder, const UnicodeString& prefix, mode_t mode);
