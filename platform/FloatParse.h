#pragma once
// The run-time library's text-to-double conversion.

#include "platform/FormatSettings.h"
#include "platform/UnicodeString.h"

// Reads [sign] digits [separator digits] [e|E [sign] digits], with at least one
// digit before or after the separator; the separator is the settings' one
// only. No blanks, no hexadecimal, no "INF" or "NAN". A number too large for a
// double is an error; one too small reads as zero.
bool TryStrToFloat(const UnicodeString& text, double& value, const TFormatSettings& settings = FormatSettings());
// The same, raising EConvertError on text that it cannot convert.
double StrToFloat(const UnicodeString& text, const TFormatSettings& settings = FormatSettings());
