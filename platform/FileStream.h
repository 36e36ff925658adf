#pragma once
// The run-time library's file stream, as far as writing a new file goes.

#include <cstdint>

#include "platform/PlainFile.h"
#include "platform/UnicodeString.h"

enum TFileMode { fmCreate = 0xFF00 };

class TFileStream {
public:
    // Creates or truncates the file (a new file gets mode 0666 less the
    // umask; an existing one keeps its mode). Raises EInOutError when it cannot.
    TFileStream(const UnicodeString& path, TFileMode mode);
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    // Writes all count bytes; raises EInOutError when it cannot.
    int64_t Write(const void* buffer, int64_t count);
    // Closes now, raising EInOutError for a write error reported only then.
    void Close();
    // The open file, for copies made by the kernel.
    TPlainFile& File() { return file_; }

private:
    TPlainFile file_;
};
