#include "platform/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/Exceptions.h"

TFileStream::TFileStream(const UnicodeString& path, TFileMode) : path_(path) {
    // Truncate only a file that holds something: ext4 flushes a file that
    // was truncated to zero when it is closed (its guard for files replaced
    // by rewriting), which would make closing a freshly created temporary
    // file wait for the disk.
    fd_ = open(path.ToUtf8().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) RaiseInOutError("Cannot create file", path);
    struct stat info {};
    if (fstat(fd_, &info) != 0 || (info.st_size > 0 && ftruncate(fd_, 0) != 0)) {
        const int error = errno;
        close(fd_);
        fd_ = -1;
        RaiseInOutError("Cannot create file", path, error);
    }
}

TFileStream::~TFileStream() {
    if (fd_ >= 0) close(fd_);
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
    if (fd_ < 0) RaiseInOutError("Cannot write file", path_, EBADF);
    // Moderate pieces: one huge write() is several times slower than the same
    // bytes written a megabyte at a time.
    constexpr int64_t kPiece = 1024 * 1024;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const ssize_t put = write(fd_, bytes + done, static_cast<size_t>(std::min(count - done, kPiece)));
        if (put < 0) {
            if (errno == EINTR) continue;
            RaiseInOutError("Cannot write file", path_);
        }
        done += put;
    }
    return count;
}

void TFileStream::Close() {
    if (fd_ < 0) return;
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) RaiseInOutError("Cannot write file", path_);
}
