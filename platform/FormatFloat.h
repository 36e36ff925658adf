#pragma once
// The run-time library's format-string number formatter.

#include "platform/FormatSettings.h"
#include "platform/UnicodeString.h"

// Formats value by a pattern:
// - "0" is a digit that is always printed, "#" one printed only when it is
//   significant; the first "." is the decimal point (printed as the settings'
//   separator when a fraction digit follows); "," is accepted and ignored (no
//   digit grouping);
// - "E+", "E-", "e+" or "e-" followed by zeros makes an exponent form: the
//   mantissa has one integer digit (1 to 9 unless the value is zero), the
//   exponent at least as many digits as zeros, and its sign is printed always
//   ("+") or only when negative ("-");
// - text in double or single quotes, and any other character, is copied; the
//   characters before the first digit placeholder come first, all others after
//   the number.
// The value is rounded at the pattern's last digit, halves away from zero, on
// its shortest decimal form (so 1.005 with "0.00" gives 1.01). A negative
// value is preceded by "-" unless it rounds to zero. NaN prints "NAN", the
// infinities "INF" and "-INF". Never raises.
UnicodeString FormatFloat(const UnicodeString& format, double value,
                          const TFormatSettings& settings = FormatSettings());
