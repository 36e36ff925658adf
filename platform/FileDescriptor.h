#pragma once
// An open file descriptor that closes itself, and the opening of an existing
// regular file for reading that the file readers share.

#include <sys/stat.h>

#include <utility>

#include "platform/UnicodeString.h"

class TFileDescriptor {
public:
    TFileDescriptor() = default;
    explicit TFileDescriptor(int fd) : fd_(fd) {}
    ~TFileDescriptor() { Close(); }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    TFileDescriptor(TFileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    TFileDescriptor& operator=(TFileDescriptor&& other) noexcept;

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    void Close();

    // Opens an existing regular file for reading and tells its status.
    // Raises EInOutError when it cannot be opened or is no regular file.
    static TFileDescriptor OpenRegularFile(const UnicodeString& path, struct stat& info);

private:
    int fd_ = -1;
};
