#pragma once
// Conversions between values and their texts. A no-value marker prints as the
// empty text; text-to-value conversions trim the text, check it and fall back
// on the caller's default for a text that they refuse.
//
// A sign mode of 1 admits non-negative texts only; any other mode admits "-".
// A point in a number text is "." or the process's DecimalSeparator.

#include <cstdint>

#include "platform/DateTime.h"
#include "platform/UnicodeString.h"

namespace orvik {

// Validators; none raises.
bool IsIntegerText(const UnicodeString& text);
bool IsDecimalText(const UnicodeString& text);
bool IsIntText(const UnicodeString& text, int signMode);
bool IsBoolText(const UnicodeString& text, bool allowDigits);
bool IsFloatTextEx(const UnicodeString& text, int signMode, bool requireExponent);
bool IsFloatText(const UnicodeString& text, int signMode);
bool IsExponentText(const UnicodeString& text);
bool IsAlphaText(const UnicodeString& text);
bool IsAlphaNumText(const UnicodeString& text);
bool IsAlphaNumTextEx(const UnicodeString& text, const UnicodeString& extra);

// Values to text.
UnicodeString BoolToText(bool value);
UnicodeString BoolToDigitText(bool value);
UnicodeString IntToText(int32_t value);
UnicodeString Int64ToText(int64_t value);
UnicodeString FormatIntText(const UnicodeString& pattern, int32_t value);
UnicodeString FormatInt64Text(const UnicodeString& pattern, int64_t value);
UnicodeString FormatFloatText(const UnicodeString& pattern, double value);
UnicodeString FormatDateTimeText(const UnicodeString& pattern, const TDateTime& value);
// Fixed form for magnitudes strictly between 1e-6 and 100000 (and below the
// machine epsilon), exponent form otherwise. decimals < 0: up to eight
// decimals without trailing zeros.
UnicodeString FloatToText(double value, int decimals);
UnicodeString FloatToExpText(double value, int decimals);
UnicodeString FloatToTextTrim(double value, int decimals, bool trim);

// Text to values.
bool TextToBool(const UnicodeString& text);
bool TextToBoolDef(const UnicodeString& text, bool defaultValue);
int32_t TextToIntDef(const UnicodeString& text, int32_t defaultValue, int signMode);
// Raises EConvertError for an integer text that is no 64-bit number.
int64_t TextToInt64Def(const UnicodeString& text, int64_t defaultValue, int signMode);
// Raises EConvertError for a floating-point text that the locale's parse
// cannot read (a lone sign or point; "." under another locale separator).
double TextToFloatDef(const UnicodeString& text, double defaultValue, int signMode);

}  // namespace orvik
