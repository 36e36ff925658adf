/*
 * Owns one POSIX descriptor and closes it on destruction, move-assignment or Close. It also opens
 * a path read-only with close-on-exec, accepting only a regular file.
 */
#include "platform/FileDescriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Exceptions.h"

TFileDescriptor& TFileDescriptor::operator=(TFileDescriptor&& other) noexcept {
    if (this != &other) {
        // Closing first keeps the descriptor held now from leaking; the -1 left in other stops its
        // destructor closing the taken one.
        Close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void TFileDescriptor::Close() {
    if (fd_ >= 0) close(fd_);
    // -1 marks no descriptor, so a repeated Close or the destructor does nothing.
    fd_ = -1;
}

TFileDescriptor TFileDescriptor::OpenRegularFile(const UnicodeString& path, struct stat& info) {
    TFileDescriptor file(open(path.ToUtf8().c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.IsOpen()) RaiseInOutError("Cannot open file", path);
    if (fstat(file.Get(), &info) != 0) RaiseInOutError("Cannot read file", path);
    // A folder opens fine read-only, so only fstat's type check rejects it, reported with EISDIR.
    if (!S_ISREG(info.st_mode)) RaiseInOutError("Not a regular file", path, EISDIR);
    return file;
}
