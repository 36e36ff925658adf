#pragma once
// The system calls that the file layer makes, as a table of function
// pointers. Everything that opens, reads, writes, syncs, locks or renames a
// file goes through the table in force, so that a test can put in a table
// whose entries fail on purpose and watch each failure path taken.

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>
#include <time.h>

struct TSystemCalls {
    int (*Open)(const char* path, int flags, mode_t mode);
    // open(2) of a folder with O_TMPFILE in flags: an unnamed file in it.
    int (*OpenTemporary)(const char* folder, int flags, mode_t mode);
    int (*Close)(int fd);
    ssize_t (*Read)(int fd, void* buffer, size_t count);
    ssize_t (*PRead)(int fd, void* buffer, size_t count, off_t offset);
    ssize_t (*Write)(int fd, const void* buffer, size_t count);
    ssize_t (*CopyFileRange)(int from, off_t* fromOffset, int to, off_t* toOffset, size_t count, unsigned flags);
    int (*FStat)(int fd, struct stat* info);
    int (*LStat)(const char* path, struct stat* info);
    int (*Stat)(const char* path, struct stat* info);
    ssize_t (*ReadLink)(const char* path, char* buffer, size_t size);
    int (*FTruncate)(int fd, off_t length);
    int (*FSync)(int fd);
    int (*SyncFileRange)(int fd, off_t offset, off_t count, unsigned flags);
    int (*FChmod)(int fd, mode_t mode);
    int (*FChown)(int fd, uid_t owner, gid_t group);
    int (*FUtimens)(int fd, const struct timespec times[2]);
    int (*Flock)(int fd, int operation);
    int (*RenameAt2)(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags);
    int (*Rename)(const char* from, const char* to);
    int (*Link)(const char* from, const char* to);
    int (*LinkAt)(int fromFolder, const char* from, int toFolder, const char* to, int flags);
    int (*Unlink)(const char* path);
    int (*MkDir)(const char* path, mode_t mode);
    int (*RmDir)(const char* path);
    ssize_t (*GetDents)(int fd, void* buffer, size_t size);
    ssize_t (*LListXattr)(const char* path, char* list, size_t size);
    ssize_t (*LGetXattr)(const char* path, const char* name, void* value, size_t size);
    int (*FSetXattr)(int fd, const char* name, const void* value, size_t size, int flags);
    int (*FRemoveXattr)(int fd, const char* name);
    // capget(2): the capabilities of the calling thread.
    int (*CapGet)(cap_user_header_t header, cap_user_data_t data);
    // What file system holds an open file (its f_type).
    int (*FStatFs)(int fd, struct statfs* info);
    // The wall clock (CLOCK_REALTIME), to tell how old a file's time stamps are.
    int (*ClockGetTime)(clockid_t clock, struct timespec* now);
};

// The table in force: the system's own calls unless a test replaced it.
const TSystemCalls& SystemCalls();
// The system's own calls.
const TSystemCalls& RealSystemCalls();

// Puts another table in force while it lives (tests only; not thread-safe
// against file operations running meanwhile).
class TSystemCallsOverride {
public:
    explicit TSystemCallsOverride(const TSystemCalls& calls);
    ~TSystemCallsOverride();
    TSystemCallsOverride(const TSystemCallsOverride&) = delete;
    TSystemCallsOverride& operator=(const TSystemCallsOverride&) = delete;

private:
    const TSystemCalls* previous_;
};
