#include "foundation/NumberRounding.h"

#include <cmath>

#include "foundation/FloatEpsilon.h"
#include "foundation/NullValues.h"
#include "foundation/ValueText.h"
#include "platform/DecimalNumber.h"

namespace orvik {

namespace {

// Modes 1 and 2 pick floor and ceiling; every other int, negative ones included, rounds halves
// away from zero.
TDecimalNumber::TRounding RoundingOf(int mode) {
    if (mode == 1) return TDecimalNumber::TRounding::Floor;
    if (mode == 2) return TDecimalNumber::TRounding::Ceil;
    return TDecimalNumber::TRounding::HalfAwayFromZero;
}

bool IsPlainNumber(double value) { return std::isfinite(value) && !IsNullFloat(value); }

// Decimals that keep `digits` significant digits of the value.
int DecimalsForSignificant(double value, int digits) {
    // A value within kEpsilon of zero counts as having leading power 0.
    if (std::fabs(value) < kEpsilon) return digits - 1;
    // The power of ten of the leading digit, exactly (log10 may miss it by one).
    const int leadingPower = TDecimalNumber::FromDouble(value).PointPosition() - 1;
    // For 123.4 the leading power is 2, so two significant digits give 2 - 1 - 2 = -1 decimals and
    // RoundTo yields 120; for 0.012345 it is -2, giving 3 decimals and 0.012.
    return digits - 1 - leadingPower;
}

// Whether the magnitude reaches threshold, with the library's tolerance.
bool Reaches(double magnitude, double threshold) { return magnitude + (-threshold) > -kEpsilon; }

// The decimals that FormatPrecision prints for a rounded value.
int PrintedDecimals(double rounded, int code) {
    if (code >= 1 && code <= 6) return code - 1;
    if (code < 7 || code > 10) return -1;
    // Code 10 starts its row at 1000, code 7 at 1; each column one tenth.
    static constexpr double kThresholds[] = {1000, 100, 10, 1, 0.1, 0.01, 0.001, 0.0001, 0.00001};
    const double magnitude = std::fabs(rounded);
    // With code 10, the value 12.34 first reaches a threshold (10) at two decimals, so it prints
    // as 12.34; a magnitude below every threshold tried answers -1.
    for (int decimals = 0; decimals <= 5; ++decimals)
        if (Reaches(magnitude, kThresholds[10 - code + decimals])) return decimals;
    return -1;
}

}  // namespace

double RoundTo(double value, int decimals, int mode) {
    if (!IsPlainNumber(value)) return value;
    TDecimalNumber number = TDecimalNumber::FromDouble(value);
    number.RoundToDecimals(decimals, RoundingOf(mode));
    return number.ToDouble();
}

double RoundToNearest(double value, int decimals) { return RoundTo(value, decimals, 0); }
double RoundToFloor(double value, int decimals) { return RoundTo(value, decimals, 1); }
double RoundToCeil(double value, int decimals) { return RoundTo(value, decimals, 2); }

double RoundPrecision(double value, int code, int mode) {
    if (code >= 1 && code <= 6) return RoundTo(value, code - 1, mode);
    if (code >= 7 && code <= 10 && IsPlainNumber(value))
        return RoundTo(value, DecimalsForSignificant(value, code - 6), mode);
    return value;
}

double RoundPrecisionNearest(double value, int code) { return RoundPrecision(value, code, 0); }
double RoundPrecisionFloor(double value, int code) { return RoundPrecision(value, code, 1); }
double RoundPrecisionCeil(double value, int code) { return RoundPrecision(value, code, 2); }

UnicodeString RoundToText(double value, int decimals, int mode) {
    if (IsNullFloat(value)) return {};
    return FloatToText(RoundTo(value, decimals, mode), decimals);
}

UnicodeString FormatPrecision(double value, int code, int mode) {
    if (IsNullFloat(value)) return {};
    const double rounded = RoundPrecision(value, code, mode);
    // Decimals come from the rounded value because rounding can carry into the next power. At code
    // 8, 9.96 rounds to 10, which reaches 10 and prints with no decimals, where 9.96 itself would
    // get one.
    return FloatToText(rounded, PrintedDecimals(rounded, code));
}

UnicodeString FloatToDotText(double value, int decimals, bool trim) {
    return ToDotDecimal(FloatToTextTrim(value, decimals, trim));
}

UnicodeString RoundToDotText(double value, int decimals, int mode) {
    return ToDotDecimal(RoundToText(value, decimals, mode));
}

UnicodeString FormatPrecisionDotText(double value, int code, int mode) {
    return ToDotDecimal(FormatPrecision(value, code, mode));
}

UnicodeString FloatToExpDotText(double value, int decimals) { return ToDotDecimal(FloatToExpText(value, decimals)); }

UnicodeString RoundDecimalText(const UnicodeString& text, int decimals, int mode) {
    // A parse failure yields NullFloat, so it and a text that parses to exactly NullFloat both
    // come back empty.
    const double value = TextToFloatDef(text.Trim(), NullFloat, 0);
    if (IsNullFloat(value)) return {};
    return FloatToText(RoundTo(value, decimals, mode), decimals);
}

UnicodeString FormatPrecisionText(const UnicodeString& text, int code, int mode) {
    const double value = TextToFloatDef(text.Trim(), NullFloat, 0);
    if (IsNullFloat(value)) return {};
    return FormatPrecision(value, code, mode);
}

UnicodeString TruncateDecimalText(const UnicodeString& text, int decimals) {
    const UnicodeString t = text.Trim();
    int separator = t.Pos(GetDecimalSeparator());
    // With a ',' locale, both '1,5' and '1.5' are accepted.
    if (separator == 0) separator = t.Pos(u'.');
    if (separator == 0) return IsIntText(t, 0) ? t : UnicodeString();
    // Cutting characters off an exponent form would cut its exponent, so such texts are refused.
    if (!IsFloatTextEx(t, 0, false) || t.Pos(u'e') > 0 || t.Pos(u'E') > 0) return {};
    if (decimals <= 0) {
        const UnicodeString integer = t.SubString(1, separator - 1);
        // '.5' and '-.5' leave no digits before the point, and give '0'.
        return integer.IsEmpty() || integer == u"-" || integer == u"+" ? UnicodeString(u"0") : integer;
    }
    const UnicodeString padded = t + u"00000000";
    // In 64 bits: a count near the int maximum asks for the whole text.
    const long long count = static_cast<long long>(separator) + decimals;
    // For '1.5' at three decimals, the point is at 2 and count is 5, so the first five characters
    // of '1.500000000' give '1.500'; a larger count takes the whole padded text.
    return padded.SubString(1, count < padded.Length() ? static_cast<int>(count) : padded.Length());
}

}  // namespace orvik
