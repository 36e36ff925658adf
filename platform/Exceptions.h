#pragma once
// The run-time library's exception family: every platform failure that the
// layers above catch is an Exception or one of its descendants.

#include <cerrno>
#include <cstring>
#include <initializer_list>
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
    // The system call that failed, with the files it named
    // ("rename(\"a\", \"b\")"); empty when the failure was no call's.
    UnicodeString Call;

    // Why, for a person: the call and the system's words for the error
    // ("rename(\"a\", \"b\"): No space left on device"), else the message.
    UnicodeString Reason() const {
        if (Call.IsEmpty()) return Message;
        return Call + u": " + UnicodeString::FromUtf8(std::strerror(ErrorCode));
    }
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

// The same for a failed system call, which the exception names: call is
// the call's name, paths the files it named.
[[noreturn]] inline void RaiseCallError(const char* what, const UnicodeString& path, const char* call,
                                        std::initializer_list<UnicodeString> paths, int error = errno) {
    EInOutError failure(
        UnicodeString::FromUtf8(what) + u" \"" + path.Shown() + u"\": " + UnicodeString::FromUtf8(std::strerror(error)),
        error);
    failure.Call = UnicodeString::FromUtf8(call) + u"(";
    const char16_t* separator = u"";
    for (const UnicodeString& named : paths) {
        failure.Call += separator + (u"\"" + named.Shown() + u"\"");
        separator = u", ";
    }
    failure.Call += u")";
    throw failure;
}
