#pragma once
// The run-time library's format-string number formatter.

#include "platform/UnicodeString.h"

// Formats value by a pattern. Supported so far: a run of "0" (a whole number,
// rounded half away from zero, zero-padded to at least that many digits).
// Raises EConvertError for a pattern it does not support.
UnicodeString FormatFloat(const UnicodeString& format, double value);
