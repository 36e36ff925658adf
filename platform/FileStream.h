#pragma once
// The run-time library's file stream, as far as writing a new file goes.

#include <cstdint>

#include "platform/UnicodeString.h"

enum TFileMode { fmCreate = 0xFF00 };

class TFileStream {
public:
    // Creates or truncates the file. Raises EInOutError when it cannot.
    TFileStream(const UnicodeString& path, TFileMode mode);
    ~TFileStream();
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    // Writes all count bytes; raises EInOutError when it cannot.
    int64_t Write(const void* buffer, int64_t count);
    // Closes now, raising EInOutError for a write error reported only then.
    void Close();
    // The open file's descriptor (-1 once closed), for copies made by the kernel.
    int Handle() const { return fd_; }

private:
    int fd_ = -1;
    UnicodeString path_;
};
