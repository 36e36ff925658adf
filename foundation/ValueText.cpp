/*
 * Checks whether text reads as an integer, a decimal, a float, a boolean or letters, turns values
 * into text, and reads text back into values. Integers, floats and dates that count as null become
 * an empty string. Every number is formatted with the locale's decimal separator, and some floats
 * switch to exponent form by their size. Each TextTo…Def function checks the trimmed text with a
 * validator before converting it, so text that fails the check gives back the default.
 */
#include "foundation/ValueText.h"

#include <cmath>

#include "foundation/FloatEpsilon.h"
#include "foundation/NullValues.h"
#include "platform/FloatParse.h"
#include "platform/FormatFloat.h"
#include "platform/SysUtils.h"

namespace orvik {

namespace {

bool IsDigit(char16_t ch) { return ch >= u'0' && ch <= u'9'; }
bool IsLetter(char16_t ch) { return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z'); }
// Accepts '.' as well as the locale's separator, so "1.5" is a decimal even where the locale uses
// ','.
bool IsPoint(char16_t ch) { return ch == u'.' || ch == GetDecimalSeparator(); }

// The process's number settings: the locale's separator, as DecimalSeparator.
TFormatSettings NumberSettings() {
    TFormatSettings settings;
    settings.DecimalSeparator = GetDecimalSeparator();
    return settings;
}

// All formatting goes through here, so the output always uses the locale's separator.
UnicodeString Format(const UnicodeString& pattern, double value) {
    return FormatFloat(pattern, value, NumberSettings());
}

// "0.000000000", from which the fraction patterns are cut; made once.
const UnicodeString& FractionPatternSource() {
    static const UnicodeString source(u"0.000000000");
    return source;
}

// "0." and min(decimals, 8) zeros.
UnicodeString FractionPattern(int decimals) {
    // Decimals are capped at 8: 3 gives SubString(1, 5) = "0.000", and 12 gives "0.00000000". The
    // source's ninth zero is never used.
    return FractionPatternSource().SubString(1, 2 + (decimals < 8 ? decimals : 8));
}

// Also accepts ',', so a mantissa with either separator is trimmed.
bool IsSeparatorChar(char16_t ch) { return ch == u'.' || ch == u',' || ch == GetDecimalSeparator(); }

void RemoveTrailingZeros(UnicodeString& text) {
    // Strips every trailing '0', the integer part's too, so callers use it only on text that has a
    // fraction.
    int end = text.Length();
    while (end > 0 && text[end] == u'0') --end;
    text.SetLength(end);
}

// The exponent form's mantissa without the trailing zeros of its fraction;
// keepOneZero leaves "1.0" where the fraction is all zeros, otherwise the
// separator goes with them.
UnicodeString TrimExponentMantissa(const UnicodeString& text, bool keepOneZero) {
    const int e = text.Pos(u'E');
    if (e == 0) return text;
    // "1.000E+3" gives mantissa "1.000", point 2, and "1." after the zeros go. keepOneZero then
    // makes "1.0E+3", otherwise "1E+3". "1.2300E+05" becomes "1.23E+05" either way.
    UnicodeString mantissa = text.SubString(1, e - 1);
    int point = 0;
    for (int i = 1; i <= mantissa.Length(); ++i)
        if (IsSeparatorChar(mantissa[i])) point = i;
    // A mantissa without a separator has no fraction zeros to trim.
    if (point == 0) return text;
    RemoveTrailingZeros(mantissa);
    if (mantissa.Length() == point) {
        if (keepOneZero)
            mantissa += u'0';
        else
            mantissa.SetLength(point - 1);
    }
    return mantissa + text.SubString(e, text.Length());
}

bool AllCharsMatch(const UnicodeString& text, bool (*accept)(char16_t, const UnicodeString&),
                   const UnicodeString& extra) {
    // Empty text passes, because no character is tested.
    for (int i = 1; i <= text.Length(); ++i)
        if (!accept(text[i], extra)) return false;
    return true;
}

}  // namespace

// --- validators ---

bool IsIntegerText(const UnicodeString& text) {
    if (text.IsEmpty() || text == u"-") return false;
    // Only the first character may be a sign, so "-12" passes and "1-2" fails.
    const char16_t first = text[1];
    if (!IsDigit(first) && first != u'+' && first != u'-') return false;
    for (int i = 2; i <= text.Length(); ++i)
        if (!IsDigit(text[i])) return false;
    return true;
}

bool IsDecimalText(const UnicodeString& text) {
    if (text.IsEmpty() || text == u"-" || text == u"." || text == u"-.") return false;
    const char16_t first = text[1];
    if (!IsDigit(first) && first != u'+' && first != u'-' && !IsPoint(first)) return false;
    // A leading point counts toward the limit of one, so ".5" passes and ".5.1" fails.
    int points = IsPoint(first) ? 1 : 0;
    for (int i = 2; i <= text.Length(); ++i) {
        if (IsPoint(text[i]))
            ++points;
        else if (!IsDigit(text[i]))
            return false;
    }
    return points <= 1;
}

bool IsIntText(const UnicodeString& text, int signMode) {
    const UnicodeString trimmed = text.Trim();
    if (trimmed.IsEmpty() || !IsIntegerText(trimmed)) return false;
    // signMode 1 forbids a minus sign, so "-3" fails and "+3" passes.
    return !(signMode == 1 && trimmed[1] == u'-');
}

bool IsBoolText(const UnicodeString& text, bool allowDigits) {
    const UnicodeString trimmed = text.Trim();
    // "0" and "1" are accepted only when allowDigits is set. Longer text than "false" is refused
    // before it is lowercased.
    if (trimmed == u"0" || trimmed == u"1") return allowDigits;
    if (trimmed.Length() > 5) return false;
    const UnicodeString lower = trimmed.LowerCase();
    return lower == u"true" || lower == u"false";
}

bool IsFloatTextEx(const UnicodeString& text, int signMode, bool requireExponent) {
    const UnicodeString s = text.Trim();
    const int n = s.Length();
    if (n == 0) return false;
    int i = 1;
    bool pointSeen = false;
    const char16_t first = s[1];
    if (first == u'-') {
        if (signMode == 1) return false;
        ++i;
    } else if (first == u'+') {
        ++i;
    } else if (IsPoint(first)) {
        pointSeen = true;
        ++i;
    }
    // Text that is only a sign or a point ends here.
    if (i > n) return !requireExponent;  // a lone sign or point
    const int bodyStart = i;
    bool exponentSeen = false;
    for (; i <= n; ++i) {
        const char16_t ch = s[i];
        const int bodyPosition = i - bodyStart + 1;
        if (IsDigit(ch)) continue;
        if (IsPoint(ch)) {
            if (pointSeen || exponentSeen) return false;
            pointSeen = true;
        } else if (ch == u'e' || ch == u'E') {
            // Refuses an 'e' that is first in the body, last in the text, or second in the body
            // after a point. Because i == n is tested first, s[i + 1] is never read past the end.
            if (exponentSeen || bodyPosition == 1 || i == n || (bodyPosition == 2 && pointSeen)) return false;
            const char16_t next = s[i + 1];
            if (!IsDigit(next) && next != u'+' && next != u'-') return false;
            exponentSeen = true;
            // Skips the exponent's sign or first digit, which was checked just above.
            ++i;
        } else {
            return false;
        }
    }
    // An exponent must end in a digit, so "1e+" fails.
    if (exponentSeen) return IsDigit(s[n]);
    return !requireExponent;
}

bool IsFloatText(const UnicodeString& text, int signMode) { return IsFloatTextEx(text, signMode, false); }

bool IsExponentText(const UnicodeString& text) { return IsFloatTextEx(text, 0, true); }

bool IsAlphaText(const UnicodeString& text) {
    return AllCharsMatch(text, [](char16_t ch, const UnicodeString&) { return IsLetter(ch); }, {});
}

bool IsAlphaNumText(const UnicodeString& text) { return IsAlphaNumTextEx(text, {}); }

bool IsAlphaNumTextEx(const UnicodeString& text, const UnicodeString& extra) {
    return AllCharsMatch(
        text, [](char16_t ch, const UnicodeString& more) { return IsLetter(ch) || IsDigit(ch) || more.Pos(ch) > 0; },
        extra);
}

// --- values to text ---

UnicodeString BoolToText(bool value) { return value ? u"true" : u"false"; }

UnicodeString BoolToDigitText(bool value) { return value ? u"1" : u"0"; }

UnicodeString IntToText(int32_t value) { return IsNullInt(value) ? UnicodeString() : IntToStr(value); }

UnicodeString Int64ToText(int64_t value) { return IsNullInt64(value) ? UnicodeString() : IntToStr(value); }

UnicodeString FormatIntText(const UnicodeString& pattern, int32_t value) {
    return IsNullInt(value) ? UnicodeString() : Format(pattern, value);
}

UnicodeString FormatInt64Text(const UnicodeString& pattern, int64_t value) {
    return IsNullInt64(value) ? UnicodeString() : Format(pattern, static_cast<double>(value));
}

UnicodeString FormatFloatText(const UnicodeString& pattern, double value) {
    return IsNullFloat(value) ? UnicodeString() : Format(pattern, value);
}

UnicodeString FormatDateTimeText(const UnicodeString& pattern, const TDateTime& value) {
    // A zero date counts as no date and gives empty text.
    return value == 0.0 ? UnicodeString() : FormatDateTime(pattern, value);
}

UnicodeString FloatToText(double value, int decimals) {
    if (IsNullFloat(value)) return {};
    const double magnitude = std::fabs(value);
    // A magnitude from kEpsilon up to 1e-6, or from 100000 up, takes exponent form. Values below
    // kEpsilon stay in plain form.
    if (magnitude >= kEpsilon && (magnitude <= 1e-6 || magnitude >= 100000.0)) return FloatToExpText(value, decimals);
    if (decimals == 0) return Format(u"0", value);
    // decimals > 0 fixes the fraction's length. A negative value shows up to 8 decimals, with the
    // trailing zeros removed below.
    if (decimals > 0) return Format(FractionPattern(decimals), value);
    UnicodeString text = Format(FractionPattern(8), value);
    RemoveTrailingZeros(text);
    // Only "." and "," go with the zeros; any other separator stays.
    if (!text.IsEmpty() && (text[text.Length()] == u'.' || text[text.Length()] == u','))
        text.SetLength(text.Length() - 1);
    return text;
}

UnicodeString FloatToExpText(double value, int decimals) {
    if (IsNullFloat(value)) return {};
    if (std::fabs(value) < kEpsilon) return u"0";
    if (decimals == 0) return Format(u"0E+0", value);
    if (decimals > 0) return Format(FractionPattern(decimals) + u"E+00", value);
    // With decimals < 0 the mantissa keeps at least one fraction digit, as in "1.0E+5".
    return TrimExponentMantissa(Format(u"0.00000000E+0", value), true);
}

UnicodeString FloatToTextTrim(double value, int decimals, bool trim) {
    const UnicodeString text = FloatToText(value, decimals);
    if (decimals < 0 || !trim) return text;
    if (text.Pos(u'E') > 0) return TrimExponentMantissa(text, false);
    // Only the locale's separator is looked for. "2.500" becomes "2.5", and "3.00" becomes "3."
    // and then "3".
    const int separator = text.Pos(GetDecimalSeparator());
    if (separator == 0) return text;
    UnicodeString trimmed = text;
    RemoveTrailingZeros(trimmed);
    if (trimmed.Length() == separator) trimmed.SetLength(separator - 1);
    return trimmed;
}

// --- text to values ---

bool TextToBool(const UnicodeString& text) {
    // The text is not trimmed here. Anything other than empty text, "0" or any casing of "FALSE"
    // counts as true, so "no" gives true.
    if (text.IsEmpty() || text == u"0") return false;
    if (text == u"1") return true;
    return text.UpperCase() != u"FALSE";
}

bool TextToBoolDef(const UnicodeString& text, bool defaultValue) {
    const UnicodeString trimmed = text.Trim();
    // Text longer than "FALSE" cannot match and gives the default.
    if (trimmed.IsEmpty() || trimmed.Length() > 5) return defaultValue;
    const UnicodeString upper = trimmed.UpperCase();
    if (upper == u"1" || upper == u"TRUE") return true;
    if (upper == u"0" || upper == u"FALSE") return false;
    return defaultValue;
}

int32_t TextToIntDef(const UnicodeString& text, int32_t defaultValue, int signMode) {
    const UnicodeString trimmed = text.Trim();
    // The text must pass IsIntText first. StrToIntDef then supplies the default when the digits do
    // not convert.
    return IsIntText(trimmed, signMode) ? StrToIntDef(trimmed, defaultValue) : defaultValue;
}

int64_t TextToInt64Def(const UnicodeString& text, int64_t defaultValue, int signMode) {
    const UnicodeString trimmed = text.Trim();
    return IsIntText(trimmed, signMode) ? StrToInt64(trimmed) : defaultValue;
}

double TextToFloatDef(const UnicodeString& text, double defaultValue, int signMode) {
    const UnicodeString trimmed = text.Trim();
    // The same check as IsFloatText. The parse uses the locale's separator through NumberSettings.
    return IsFloatTextEx(trimmed, signMode, false) ? StrToFloat(trimmed, NumberSettings()) : defaultValue;
}

}  // namespace orvik
