#pragma once
// The run-time library's exception family: every platform failure that the
// layers above catch is an Exception or one of its descendants.

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/UnicodeString.h"

class Exception : public std::runtime_error {
public:
    explicit Exception(const UnicodeString& message) : std::runtime_error(message.ToUtf8()), Message(message) {}
    UnicodeString Message;
};

// A text that cannot be converted to the number asked for.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A file or stream operation that failed (open, read, write, create).
// ErrorCode is the system's error number, 0 when there is none.
class EInOutError : public Exception {
public:
    explicit EInOutError(const UnicodeString& message, int errorCode = 0) : Exception(message), ErrorCode(errorCode) {}
    int ErrorCode;
};

// A file that changed on disk while it was being read or copied: what was
// read before and what would be read now belong to different versions.
class EFileChanged : public EInOutError {
public:
    using EInOutError::EInOutError;
};

// Raises EInOutError for a failed file operation: what failed, the file (as
// shown to a person) and the system's words for the error (errno unless
// given).
[[noreturn]] inline void RaiseInOutError(const char* what, const UnicodeString& path, int error = errno) {
    throw EInOutError(
        UnicodeString::FromUtf8(what) + u" \"" + path.Shown() + u"\": " + UnicodeString::FromUtf8(std::strerror(error)),
        error);
}
