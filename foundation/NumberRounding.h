#pragma once
// Rounding doubles to decimals or significant digits, and printing them so
// rounded. Rounding works on the decimal number that a double stands for (its
// shortest text), so that decimal inputs round exactly: 1.005 rounds to 1.01
// at two decimals, 0.285 to 0.29.
//
// Rounding mode: 1 down (toward minus infinity), 2 up (toward plus infinity),
// any other value to the nearest, halves away from zero.
// Decimals: places kept; a negative count rounds to tens, hundreds, ...
// Precision code: 1 to 6 keep 0 to 5 decimals; 7 to 10 keep 1 to 4
// significant digits; any other code leaves the value.
// NullFloat, NaN and the infinities come back unchanged; texts of NullFloat
// are empty.

#include "platform/UnicodeString.h"

namespace orvik {

double RoundTo(double value, int decimals, int mode);
double RoundToNearest(double value, int decimals);
double RoundToFloor(double value, int decimals);
double RoundToCeil(double value, int decimals);

double RoundPrecision(double value, int code, int mode);
double RoundPrecisionNearest(double value, int code);
double RoundPrecisionFloor(double value, int code);
double RoundPrecisionCeil(double value, int code);

// FloatToText of the rounded value with the same decimals.
UnicodeString RoundToText(double value, int decimals, int mode);
// The rounded value with the decimals that the code's precision shows.
UnicodeString FormatPrecision(double value, int code, int mode);

// The same texts with "." in place of DecimalSeparator.
UnicodeString FloatToDotText(double value, int decimals, bool trim);
UnicodeString RoundToDotText(double value, int decimals, int mode);
UnicodeString FormatPrecisionDotText(double value, int code, int mode);
UnicodeString FloatToExpDotText(double value, int decimals);

// The same from a number text (empty for a text that is no number). Raise
// EConvertError where TextToFloatDef does.
UnicodeString RoundDecimalText(const UnicodeString& text, int decimals, int mode);
UnicodeString FormatPrecisionText(const UnicodeString& text, int code, int mode);
// A decimal text cut (not rounded) or padded with zeros to that many
// fraction digits, at most eight beyond its own; an integer text as it is;
// with decimals 0 or below the integer digits before the point. The empty
// text for anything else, exponent forms included.
UnicodeString TruncateDecimalText(const UnicodeString& text, int decimals);

}  // namespace orvik
