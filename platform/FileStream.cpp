#include "platform/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/Exceptions.h"

TFileStream::TFileStream(const UnicodeString& path, TFileMode) {
    // Truncate only a file that holds something: ext4 flushes a file that
    // was truncated to zero when it is closed (its guard for files replaced
    // by rewriting), which would make closing a freshly created temporary
    // file wait for the disk.
    file_ = TPlainFile::Open(path, O_WRONLY | O_CREAT);
    if (file_.Status().st_size > 0) file_.Truncate(0);
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
    if (!file_.IsOpen()) RaiseInOutError("Cannot write file", file_.Path(), EBADF);
    file_.WriteAll(buffer, count);
    return count;
}

void TFileStream::Close() { file_.Close(); }
