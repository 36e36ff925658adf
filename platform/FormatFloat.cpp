/*
 * Turns a double into text by a pattern. A whole value under an all-"0" pattern takes a direct
 * zero-padded path. Any other pattern is parsed once into placeholder counts and literals, and the
 * value's shortest decimal form is rounded at the pattern's last digit. It is then written in
 * fixed or exponent form. Both forms trim optional fraction digits through FractionText.
 */
#include "platform/FormatFloat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/DecimalNumber.h"

namespace {

// What a pattern asks for.
struct TNumberPattern {
    int integerZeros = 0;    // "0" placeholders before the point
    // fractionZeros is the position of the last "0": for ".0#0#" fractionDigits ends at 4 and
    // fractionZeros at 3.
    int fractionZeros = 0;   // "0" placeholders after the point, up to the last one
    int fractionDigits = 0;  // all placeholders after the point
    bool exponent = false;
    bool exponentSignAlways = false;
    int exponentDigits = 0;
    char16_t exponentLetter = u'E';
    UnicodeString prefix;  // literal text before the first placeholder
    UnicodeString suffix;  // every other literal, in order
};

bool IsPlaceholder(char16_t ch) { return ch == u'0' || ch == u'#'; }

TNumberPattern ParsePattern(const UnicodeString& format) {
    TNumberPattern pattern;
    bool seenPlaceholder = false;
    bool seenPoint = false;
    const int n = format.Length();
    // Literals go to the prefix only until the first placeholder; after it every literal, even one
    // between placeholders, is appended to the suffix.
    auto literal = [&](char16_t ch) { (seenPlaceholder ? pattern.suffix : pattern.prefix) += ch; };
    for (int i = 1; i <= n; ++i) {
        const char16_t ch = format[i];
        // Once the exponent has begun, "0" and "#" are no longer digit places.
        if (IsPlaceholder(ch) && !pattern.exponent) {
            seenPlaceholder = true;
            if (!seenPoint) {
                if (ch == u'0') ++pattern.integerZeros;
            } else {
                ++pattern.fractionDigits;
                if (ch == u'0') pattern.fractionZeros = pattern.fractionDigits;
            }
        } else if (ch == u'.' && !seenPoint && !pattern.exponent) {
            seenPoint = true;
        } else if (ch == u',' && !pattern.exponent) {
            // Grouping is not supported: the comma is dropped.
        } else if ((ch == u'E' || ch == u'e') && seenPlaceholder && !pattern.exponent && i < n &&
                   (format[i + 1] == u'+' || format[i + 1] == u'-')) {
            // An E counts as exponent only after a placeholder and with a sign after it; otherwise
            // it is copied as a literal.
            pattern.exponent = true;
            pattern.exponentLetter = ch;
            pattern.exponentSignAlways = format[i + 1] == u'+';
            // Skips the letter and its sign, then counts the zeros that give the exponent's
            // minimum width.
            i += 2;
            while (i <= n && format[i] == u'0') {
                ++pattern.exponentDigits;
                ++i;
            }
            // Steps back so the loop's ++i lands on the first character after the zeros.
            --i;
        } else if (ch == u'"' || ch == u'\'') {
            // Quoted text is copied as is; an unclosed quote runs to the end of the pattern.
            for (++i; i <= n && format[i] != ch; ++i) literal(format[i]);
        } else {
            literal(ch);
        }
    }
    return pattern;
}

// Digits at the powers from `high` down to `low` of the number.
std::string DigitsBetween(const TDecimalNumber& number, int high, int low) {
    std::string digits;
    for (int power = high; power >= low; --power) digits += number.DigitAt(power);
    return digits;
}

// Fraction digits of every "0" place, then of the "#" places while significant.
std::string FractionText(std::string fraction, const TNumberPattern& pattern) {
    // Trailing zeros are dropped, but never below fractionZeros places: "50" under ".0#" becomes
    // "5".
    size_t keep = fraction.size();
    while (keep > static_cast<size_t>(pattern.fractionZeros) && fraction[keep - 1] == '0') --keep;
    fraction.resize(keep);
    return fraction;
}

UnicodeString Ascii(const std::string& text) { return UnicodeString::FromAscii(text); }

UnicodeString FixedText(TDecimalNumber number, const TNumberPattern& pattern, char16_t separator) {
    // Rounding comes before the digits are read, so a carry such as 9.96 to 10.0 under "0.0" is
    // counted among the integer digits.
    number.RoundToDecimals(pattern.fractionDigits, TDecimalNumber::TRounding::HalfAwayFromZero);
    // A value below 1 has no integer digits here; "0" places supply them, and with "#" alone the
    // integer part is empty (0.5 under "#.#" gives ".5").
    const int integerDigits = std::max(number.PointPosition(), 0);
    std::string integer = DigitsBetween(number, integerDigits - 1, 0);
    if (static_cast<int>(integer.size()) < pattern.integerZeros)
        integer.insert(0, static_cast<size_t>(pattern.integerZeros) - integer.size(), '0');
    // The sign goes before the prefix, so "-" precedes any leading literal text.
    UnicodeString text = (number.IsNegative() ? u"-" : u"") + pattern.prefix + Ascii(integer);
    const std::string fraction = FractionText(DigitsBetween(number, -1, -pattern.fractionDigits), pattern);
    if (!fraction.empty()) text += UnicodeString(separator) + Ascii(fraction);
    return text + pattern.suffix;
}

UnicodeString ExponentText(TDecimalNumber number, const TNumberPattern& pattern, char16_t separator) {
    // One mantissa digit plus the fraction places are kept: 12345 under "0.00E+00" rounds to
    // 12300, exponent 4, giving "1.23E+04".
    number.RoundToSignificant(1 + pattern.fractionDigits, TDecimalNumber::TRounding::HalfAwayFromZero);
    // The leading digit stands at power 0 of the mantissa.
    const int exponent = number.IsZero() ? 0 : number.PointPosition() - 1;
    UnicodeString text = (number.IsNegative() ? u"-" : u"") + pattern.prefix;
    text += Ascii(number.IsZero() ? "0" : std::string(1, number.Digits()[0]));
    const std::string fraction =
        FractionText(DigitsBetween(number, exponent - 1, exponent - pattern.fractionDigits), pattern);
    if (!fraction.empty()) text += UnicodeString(separator) + Ascii(fraction);
    // Only the magnitude is padded; the sign is written separately below.
    std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
    if (static_cast<int>(digits.size()) < pattern.exponentDigits)
        digits.insert(0, static_cast<size_t>(pattern.exponentDigits) - digits.size(), '0');
    text += pattern.exponentLetter;
    if (exponent < 0)
        text += u'-';
    else if (pattern.exponentSignAlways)
        text += u'+';
    return text + Ascii(digits) + pattern.suffix;
}

// A whole number below 10^15 under a pattern of zeros alone (the cross-
// reference offsets of a PDF): plain digits, zero-padded, without the decimal
// detour. False when the fast road does not apply.
bool TryFormatZeroPadded(const UnicodeString& format, double value, UnicodeString& text) {
    const int width = format.Length();
    // Below 10^15 a whole double converts to long long exactly; the !(<) form also rejects NaN,
    // and the width limit keeps the output within digits.
    if (width == 0 || width > 32 || !(std::fabs(value) < 1e15) || value != std::trunc(value)) return false;
    for (int i = 1; i <= width; ++i)
        if (format[i] != u'0') return false;
    const long long whole = static_cast<long long>(value);
    char digits[48];
    // Padding the magnitude and adding the sign in front makes -42 under "0000" give "-0042", not
    // "-042".
    std::snprintf(digits, sizeof digits, "%0*lld", width, whole < 0 ? -whole : whole);
    text = (whole < 0 ? u"-" : u"") + UnicodeString::FromAscii(digits);
    return true;
}

}  // namespace

UnicodeString FormatFloat(const UnicodeString& format, double value, const TFormatSettings& settings) {
    // NaN and the infinities have no decimal form, so they are answered before the pattern is
    // read.
    if (std::isnan(value)) return u"NAN";
    if (std::isinf(value)) return value < 0 ? u"-INF" : u"INF";
    UnicodeString fast;
    // Only a whole value under an all-"0" pattern takes this path; everything else goes through
    // full parsing.
    if (TryFormatZeroPadded(format, value, fast)) return fast;
    const TNumberPattern pattern = ParsePattern(format);
    const TDecimalNumber number = TDecimalNumber::FromDouble(value);
    if (pattern.exponent) return ExponentText(number, pattern, settings.DecimalSeparator);
    return FixedText(number, pattern, settings.DecimalSeparator);
}
