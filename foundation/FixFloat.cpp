/*
 * Implements the exact decimal number as a scaled 32-bit Value at a per-object decimal count, with
 * text reading and formatting, rescaling, rounding, comparison and int or double arithmetic.
 * Intermediate results are formed in 64 bits with kPowerOfTen and passed through ToScaledValue, so
 * a result beyond the range becomes the null value. Doubles enter through ScaleDouble or
 * ScaleDoubleWide. Every operation checks for null first: a null value compares below the rest and
 * leaves sums unchanged.
 */
#include "foundation/FixFloat.h"

#include <cmath>
#include <string>

#include "foundation/FixedPointScaling.h"
#include "foundation/FloatEpsilon.h"
#include "foundation/ProgrammingError.h"
#include "foundation/ValueText.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"

namespace orvik {

namespace {

// The value is widened before negation, so -2147483648 gives 2147483648 instead of overflowing.
int64_t Magnitude(int32_t value) { return value < 0 ? -int64_t{value} : int64_t{value}; }

// Decimal digits of a non-negative number, zero-padded to `width`.
UnicodeString Digits(int64_t value, int width) {
    std::string text = std::to_string(value);
    // Digits(5, 3) gives "005"; a number longer than the width is never cut.
    if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<size_t>(width) - text.size(), '0');
    return UnicodeString::FromAscii(text);
}

// Nine or more decimals: the library's programming error.
void CheckDecimals(unsigned decimals) {
    if (decimals >= 9) throw EProgrammingError("a fixed-point value holds at most 8 decimals");
}

}  // namespace

TFixFloat::TFixFloat(unsigned decimals, int32_t scaledValue, uint32_t typeCode)
    : TBasicNumeric(typeCode, scaledValue), Decimals(0) {
    CheckDecimals(decimals);
    Decimals = static_cast<uint16_t>(decimals);
}

// Delegating with NullInt checks the decimals before SetDouble uses them; a double that does not
// scale leaves the null value.
TFixFloat::TFixFloat(unsigned decimals, double number, uint32_t typeCode) : TFixFloat(decimals, NullInt, typeCode) {
    SetDouble(number);
}

TFixFloat TFixFloat::FromInt(int32_t value, unsigned decimals) {
    TFixFloat result(decimals, 0, kTypeCode);
    // SetInt scales the whole number, so 12 at 2 decimals gives Value 1200.
    result.SetInt(value);
    return result;
}

TFixFloat TFixFloat::Parse(const UnicodeString& text, const TFixFloat& defaultValue, int mode) {
    // A blank text gives the default, not the null value that FromText would store for it.
    if (text.Trim().IsEmpty()) return defaultValue;
    TFixFloat parsed(defaultValue);
    // The base FromText is called explicitly, so the text is always read as a plain decimal. Mode
    // 1 also turns a negative result into the default.
    if (parsed.TFixFloat::FromText(text) && !(mode == 1 && parsed.Value < 0)) return parsed;
    return defaultValue;
}

TFixFloat TFixFloat::Parse(const UnicodeString& text, unsigned decimals, int32_t defaultScaledValue, int mode) {
    return Parse(text, TFixFloat(decimals, defaultScaledValue, kTypeCode), mode);
}

UnicodeString TFixFloat::ToText() const { return FormatText(Decimals); }

bool TFixFloat::FromText(const UnicodeString& text) {
    UnicodeString s = text.Trim();
    if (s.IsEmpty()) {
        Value = NullInt;
        // An empty text is a valid read that stores the null value.
        return true;
    }
    if (!IsDecimalText(s)) return false;
    // UnicodeString indexes from 1, so s[1] is the first character.
    const bool negative = s[1] == u'-';
    if (s[1] == u'-' || s[1] == u'+') s.Delete(1, 1);
    const int point = s.Pos(u'.');
    int32_t integerPart = 0;
    // A point in first place, as in ".5", leaves the integer part 0 without reading any digits.
    if (point != 1 && !TryStrToInt(point == 0 ? s : s.SubString(1, point - 1), integerPart)) return false;
    int64_t fraction = 0;
    if (Decimals > 0) {
        // The first Decimals digits after the point, padded with zeros, and
        // the next one to round on.
        const UnicodeString digits = (point == 0 ? UnicodeString() : s.SubString(point + 1, s.Length())) + u"00000000";
        int32_t kept = 0;
        if (!TryStrToInt(digits.SubString(1, Decimals), kept)) return false;
        fraction = kept;
        const char16_t next = digits[Decimals + 1];
        // Rounding is applied to the magnitude before the sign, so halves go away from zero.
        if (next >= u'5' && next <= u'9') ++fraction;
    }
    // The int32 part times an int64 power is computed in 64 bits, so a large integer part cannot
    // wrap here.
    const int64_t magnitude = integerPart * kPowerOfTen[Decimals] + fraction;
    const int64_t wide = negative ? -magnitude : magnitude;
    const int32_t scaled = ToScaledValue(wide);
    // No number of this decimal count; the marker's own digits read as it.
    if (IsNullInt(scaled) && wide != NullInt) return false;
    Value = scaled;
    return true;
}

void TFixFloat::Assign(const TFixFloat& source) {
    // Unlike AssignRescaled with differing decimal counts, Assign also takes the source's type
    // code and decimal count.
    TypeCode = source.TypeCode;
    Value = source.Value;
    Decimals = source.Decimals;
}

void TFixFloat::SetInt(int32_t value) {
    // The product is 64-bit, so 30000000 at 2 decimals becomes the null value instead of wrapping.
    Value = IsNullInt(value) ? NullInt : ToScaledValue(value * kPowerOfTen[Decimals]);
}

void TFixFloat::SetDouble(double value) { Value = ScaleDouble(value, Decimals); }

TFixFloat& TFixFloat::operator=(double value) {
    SetDouble(value);
    return *this;
}

TFixFloat& TFixFloat::operator=(const UnicodeString& text) {
    FromText(text);
    return *this;
}

UnicodeString TFixFloat::FormatText(int n) const {
    // The null value formats as an empty text.
    if (IsNull() || Decimals >= 9) return {};
    const int32_t integerPart = IntegerPart();
    // The sign comes from Value, not from the integer part, so Value -50 at 2 decimals prints
    // "-0.50".
    UnicodeString sign = Value < 0 ? u"-" : u"";
    UnicodeString text = sign + Digits(Magnitude(integerPart), 1);
    if (n <= 0) return text;
    int64_t fraction = FractionPart();
    // At 3 decimals, 12.345 with n 2 keeps 34 and rounds on 5 to "12.35". 12.995 would make kept+1
    // reach 100, so it carries into the integer part and gives "13.00".
    if (Decimals > n) {
        const int k = Decimals - n;
        const int64_t kept = fraction / kPowerOfTen[k];
        const int64_t dropped = fraction % kPowerOfTen[k] / kPowerOfTen[k - 1];
        if (dropped >= 5) {
            if (kept + 1 >= kPowerOfTen[n]) {
                text = sign + Digits(Magnitude(integerPart) + 1, 1);
                fraction = 0;
            } else {
                fraction = (kept + 1) * kPowerOfTen[k];
            }
        }
    }
    UnicodeString digits = Decimals > 0 ? Digits(fraction, Decimals) : UnicodeString();
    // Asking for more digits than Decimals pads with zeros, up to 16 digits in all.
    const int count = n > Decimals ? (n < 16 ? n : 16) : n;
    if (digits.Length() < count) digits += UnicodeString(u'0', count - digits.Length());
    return text + u"." + digits.SubString(1, count);
}

int32_t TFixFloat::IntegerPart() const {
    if (IsNull()) return NullInt;
    // 64-bit division truncates toward zero, so -1.5 gives -1.
    return static_cast<int32_t>(Value / kPowerOfTen[Decimals]);
}

int32_t TFixFloat::FractionPart() const {
    if (IsNull()) return 0;
    // The remainder is taken of the magnitude, so the fraction is never negative.
    return static_cast<int32_t>(Magnitude(Value) % kPowerOfTen[Decimals]);
}

double TFixFloat::ToDouble() const {
    if (IsNull()) return NullFloat;
    // One division of two exact numbers: the double nearest to the decimal.
    return static_cast<double>(Value) / static_cast<double>(kPowerOfTen[Decimals]);
}

TFixFloat& TFixFloat::AssignRescaled(const TFixFloat& source) {
    if (&source == this) return *this;
    // With equal counts the type code is copied too; the other cases keep this object's type code.
    if (source.Decimals == Decimals) {
        TypeCode = source.TypeCode;
        Value = source.Value;
    } else if (source.IsNull()) {
        Value = NullInt;
    } else if (source.Decimals > Decimals) {
        // Fewer decimals truncates toward zero: 1.239 at 3 decimals becomes 1.23 at 2.
        Value = static_cast<int32_t>(source.Value / kPowerOfTen[source.Decimals - Decimals]);
    } else {
        // More decimals can push the value beyond the range, which gives the null value.
        Value = ToScaledValue(source.Value * kPowerOfTen[Decimals - source.Decimals]);
    }
    return *this;
}

TFixFloat TFixFloat::Rounded(int n, TRoundMode mode) const {
    if (IsNull()) return *this;
    // In 64 bits: Decimals - n overflows an int for the smallest n.
    const int64_t k = n == 0 ? Decimals : int64_t{Decimals} - n;
    // An n at or above Decimals has nothing to drop. A negative n raises k above Decimals: at 2
    // decimals, n -1 gives k 3, which rounds to tens.
    if (k <= 0) return *this;
    if (k >= 9) throw EProgrammingError("a fixed-point value is rounded by at most 8 places");
    const int64_t unit = kPowerOfTen[k];
    const int64_t magnitude = Magnitude(Value);
    // Value -1255 at 2 decimals with n 1: unit 10, rest 5, rounded 1250. Nearest adds a unit to
    // 1260, and the sign makes it -12.60.
    const int64_t rest = magnitude % unit;
    int64_t rounded = magnitude - rest;
    if ((mode == TRoundMode::Nearest && rest >= 5 * kPowerOfTen[k - 1]) ||
        (mode == TRoundMode::AwayFromZero && rest > 0))
        rounded += unit;
    TFixFloat result(*this);
    // A rounded magnitude beyond the range gives the null value.
    result.Value = ToScaledValue(Value < 0 ? -rounded : rounded);
    return result;
}

TFixFloat TFixFloat::Round(int n) const { return Rounded(n, TRoundMode::Nearest); }
TFixFloat TFixFloat::Truncate(int n) const { return Rounded(n, TRoundMode::TowardZero); }
TFixFloat TFixFloat::Ceil(int n) const { return Rounded(n, TRoundMode::AwayFromZero); }

int TFixFloat::CompareExact(const TFixFloat& other) const {
    // Both at the larger decimal count; |Value| x 10^8 fits in 64 bits.
    const int decimals = Decimals > other.Decimals ? Decimals : other.Decimals;
    const int64_t a = Value * kPowerOfTen[decimals - Decimals];
    const int64_t b = other.Value * kPowerOfTen[decimals - other.Decimals];
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool TFixFloat::operator<(const TFixFloat& other) const {
    if (IsNull()) return true;
    if (other.IsNull()) return false;
    return CompareExact(other) < 0;
}

bool TFixFloat::operator<=(const TFixFloat& other) const {
    if (IsNull()) return true;
    if (other.IsNull()) return false;
    return CompareExact(other) <= 0;
}

bool TFixFloat::operator>(const TFixFloat& other) const {
    if (IsNull()) return false;
    // A null value is never greater, and a number is greater than a null value.
    if (other.IsNull()) return true;
    return CompareExact(other) > 0;
}

bool TFixFloat::operator>=(const TFixFloat& other) const {
    if (IsNull()) return false;
    if (other.IsNull()) return true;
    return CompareExact(other) >= 0;
}

bool TFixFloat::operator==(const TFixFloat& other) const {
    // Two null values are equal; a null value and a number are not.
    if (IsNull() || other.IsNull()) return IsNull() && other.IsNull();
    return CompareExact(other) == 0;
}

bool TFixFloat::operator<(int32_t value) const {
    if (IsNull()) return true;
    if (IsNullInt(value)) return false;
    // The product is 64-bit, so the comparison is exact and cannot wrap.
    return Value < value * kPowerOfTen[Decimals];
}

bool TFixFloat::operator==(int32_t value) const {
    if (IsNull() || IsNullInt(value)) return IsNull() && IsNullInt(value);
    // The check is exact: Value 1200 at 2 decimals equals 12, and 12.01 does not.
    return IntegerPart() == value && FractionPart() == 0;
}

bool TFixFloat::operator<(double value) const {
    if (IsNull()) return true;
    if (IsNullFloat(value)) return false;
    return ToDouble() < value;
}

bool TFixFloat::operator==(double value) const {
    if (IsNull() || IsNullFloat(value)) return IsNull() && IsNullFloat(value);
    // kEpsilon is an absolute tolerance, so from 1.0 upward only equal doubles pass.
    return std::fabs(ToDouble() - value) < kEpsilon;
}

int32_t TFixFloat::ScaledSum(int32_t value, bool subtract) const {
    const int64_t scaled = value * kPowerOfTen[Decimals];
    return ToScaledValue(subtract ? Value - scaled : Value + scaled);
}

int32_t TFixFloat::ScaledSum(double value, bool subtract) const {
    int64_t scaled = 0;
    // A double of more than 18 scaled digits makes the sum NullInt, so += and -= then leave the
    // object null.
    if (!ScaleDoubleWide(value, Decimals, scaled)) return NullInt;
    return ToScaledValue(subtract ? Value - scaled : Value + scaled);
}

// A null object or operand leaves a copy of the object.
TFixFloat TFixFloat::operator+(int32_t value) const {
    if (IsNull() || IsNullInt(value)) return *this;
    // The result carries kTypeCode, not this object's type code.
    return TFixFloat(Decimals, ScaledSum(value, false), kTypeCode);
}

TFixFloat TFixFloat::operator-(int32_t value) const {
    if (IsNull() || IsNullInt(value)) return *this;
    return TFixFloat(Decimals, ScaledSum(value, true), kTypeCode);
}

TFixFloat TFixFloat::operator+(double value) const {
    if (IsNull() || IsNullFloat(value)) return *this;
    return TFixFloat(Decimals, ScaledSum(value, false), kTypeCode);
}

TFixFloat TFixFloat::operator-(double value) const {
    if (IsNull() || IsNullFloat(value)) return *this;
    return TFixFloat(Decimals, ScaledSum(value, true), kTypeCode);
}

TFixFloat& TFixFloat::operator+=(int32_t value) {
    // A sum beyond the range stores NullInt, so the object becomes null.
    if (!IsNull() && !IsNullInt(value)) Value = ScaledSum(value, false);
    return *this;
}

TFixFloat& TFixFloat::operator-=(int32_t value) {
    if (!IsNull() && !IsNullInt(value)) Value = ScaledSum(value, true);
    return *this;
}

TFixFloat& TFixFloat::operator+=(double value) {
    if (!IsNull() && !IsNullFloat(value)) Value = ScaledSum(value, false);
    return *this;
}

TFixFloat& TFixFloat::operator-=(double value) {
    if (!IsNull() && !IsNullFloat(value)) Value = ScaledSum(value, true);
    return *this;
}

}  // namespace orvik
