#pragma once
// The exceptions of the JSON reader and writer.

#include "platform/Exceptions.h"

class EJsonException : public Exception {
public:
    using Exception::Exception;
};

// The text is not well-formed JSON; LineNumber and LinePosition (both from 1,
// the position counted in characters) tell where reading stopped.
class EJsonReaderException : public EJsonException {
public:
    EJsonReaderException(const UnicodeString& message, int lineNumber, int linePosition)
        : EJsonException(message), LineNumber(lineNumber), LinePosition(linePosition) {}
    int LineNumber;
    int LinePosition;
};

// A token that cannot stand where it is written, such as a value without a
// member name inside an object, or that would make the text longer than the
// writer's bound.
class EJsonWriterException : public EJsonException {
public:
    using EJsonException::EJsonException;
};
