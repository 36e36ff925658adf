/*
 * Holds the table of the system's own calls and a pointer to the table in force. SystemCalls reads
 * through that pointer on each call. TSystemCallsOverride swaps the pointer in its constructor and
 * restores the saved one in its destructor, so overrides nest and must end in the reverse order of
 * their start.
 */
#include "platform/SystemCalls.h"

#include <dirent.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// open is variadic; the table wants a fixed signature.
int OpenFile(const char* path, int flags, mode_t mode) { return open(path, flags, mode); }

// Wraps getdents64 under the table's GetDents signature.
ssize_t ReadEntries(int fd, void* buffer, size_t size) { return getdents64(fd, buffer, size); }

ssize_t CopyRange(int from, off_t* fromOffset, int to, off_t* toOffset, size_t count, unsigned flags) {
    return copy_file_range(from, fromOffset, to, toOffset, count, flags);
}

// glibc has no wrapper for capget.
int CapabilitiesOf(cap_user_header_t header, cap_user_data_t data) {
    return static_cast<int>(syscall(SYS_capget, header, data));
}

// Each entry is the system's own call or a thin wrapper that gives it the table's fixed signature.
// OpenTemporary uses the same open, since O_TMPFILE is passed in its flags.
const TSystemCalls kRealCalls = {
    .Open = OpenFile,
    .OpenTemporary = OpenFile,
    .Close = close,
    .Read = read,
    .PRead = pread,
    .Write = write,
    .CopyFileRange = CopyRange,
    .FStat = fstat,
    .LStat = lstat,
    .Stat = stat,
    .ReadLink = readlink,
    .FTruncate = ftruncate,
    .FSync = fsync,
    .SyncFileRange = sync_file_range,
    .FChmod = fchmod,
    .FChown = fchown,
    .FUtimens = futimens,
    .Flock = flock,
    .RenameAt2 = renameat2,
    .Rename = rename,
    .Link = link,
    .LinkAt = linkat,
    .Unlink = unlink,
    .MkDir = mkdir,
    .RmDir = rmdir,
    .GetDents = ReadEntries,
    .LListXattr = llistxattr,
    .LGetXattr = lgetxattr,
    .FSetXattr = fsetxattr,
    .FRemoveXattr = fremovexattr,
    .CapGet = CapabilitiesOf,
    .FStatFs = fstatfs,
    .ClockGetTime = clock_gettime,
};

// Points at kRealCalls until an override replaces it.
const TSystemCalls* current = &kRealCalls;

}  // namespace

const TSystemCalls& SystemCalls() { return *current; }

const TSystemCalls& RealSystemCalls() { return kRealCalls; }

// The constructor saves the table in force, so a nested override returns to the outer test table
// rather than the real one.
TSystemCallsOverride::TSystemCallsOverride(const TSystemCalls& calls) : previous_(current) { current = &calls; }

TSystemCallsOverride::~TSystemCallsOverride() { current = previous_; }
