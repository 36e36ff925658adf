#include "foundation/Exponential.h"

#include <cmath>
#include <limits>

#include "foundation/ValueText.h"
#include "platform/FloatParse.h"
#include "platform/FormatFloat.h"
#include "platform/SysUtils.h"

namespace orvik {

namespace {

bool FitsInt32(int64_t value) {
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

// Moves the point of an unsigned decimal text behind its first digit; the
// shift is added to the exponent.
UnicodeString NormaliseMantissa(const UnicodeString& text, int64_t& exponent) {
    const int point = text.Pos(u'.');
    // Example: "123.45" has its point at 4, so the exponent grows by 2; "23.45" loses its point to
    // give "2345", and the result is "1.2345".
    if (point >= 3) {
        exponent += point - 2;
        UnicodeString rest = text.SubString(2, text.Length());
        rest.Delete(point - 1, 1);
        return text.SubString(1, 1) + u"." + rest;
    }
    // Example: "1234" has no point, so the exponent grows by 3 and it becomes "1.234". A text such
    // as "0.05" or "7" is left as it is.
    if (point == 0 && text.Length() >= 2) {
        exponent += text.Length() - 1;
        return text.SubString(1, 1) + u"." + text.SubString(2, text.Length());
    }
    return text;
}

}  // namespace

TExponential::TExponential(unsigned decimals, int32_t exponentWidth, int32_t scaledMantissa)
    : TFixFloat(decimals, scaledMantissa, kTypeCode), ExponentWidth(exponentWidth) {}

TExponential::TExponential(unsigned decimals, int32_t exponentWidth, double number)
    : TExponential(decimals, exponentWidth, int32_t{0}) {
    SetDouble(number);
}

TExponential TExponential::FromInt(int32_t value, unsigned decimals) {
    TExponential result(decimals, 0, int32_t{0});
    result.SetInt(value);
    return result;
}

TExponential TExponential::Parse(const UnicodeString& text, unsigned decimals, int32_t exponentWidth) {
    TExponential result(decimals, exponentWidth, NullInt);
    // A blank text keeps the null value; a text that does not parse also ends null.
    if (!text.Trim().IsEmpty() && !result.FromText(text)) result.Value = NullInt;
    return result;
}

UnicodeString TExponential::ToText() const {
    if (IsNull()) return {};
    UnicodeString text = FormatText(Decimals) + u"E";
    if (Exponent >= 0) text += u"+";
    // Width -1 writes the exponent's plain digits; every other width pads it to at least two
    // digits. Example: exponent 3 ends "E+3" with width -1 and "E+03" otherwise.
    if (ExponentWidth == -1) return text + IntToStr(Exponent);
    return text + FormatFloat(u"00", Exponent, TFormatSettings::Invariant());
}

bool TExponential::FromText(const UnicodeString& text) {
    UnicodeString s = text.Trim().UpperCase();
    int64_t exponent = 0;
    const int e = s.Pos(u'E');
    if (e > 0) {
        int32_t written = 0;
        const UnicodeString exponentText = s.SubString(e + 1, s.Length());
        // The exponent part must be integer text that fits an int32; upper-casing also lets a
        // lowercase "e" through.
        if (!IsIntegerText(exponentText) || !TryStrToInt(exponentText, written)) return false;
        exponent = written;
        s = s.SubString(1, e - 1);
    }
    if (!IsDecimalText(s)) return false;
    const bool negative = s[1] == u'-';
    if (s[1] == u'-' || s[1] == u'+') s.Delete(1, 1);
    s = NormaliseMantissa(s, exponent);
    // The shift from normalising can push the exponent past int32. Example: "12E+2147483647"
    // fails.
    if (!FitsInt32(exponent)) return false;
    TFixFloat mantissa(Decimals, Value);
    if (!mantissa.FromText(s)) return false;
    // The sign is put back on the scaled mantissa, unless that mantissa read as null.
    Value = negative && !mantissa.IsNull() ? -mantissa.Value : mantissa.Value;
    Exponent = static_cast<int32_t>(exponent);
    return true;
}

TExponential& TExponential::operator=(const UnicodeString& text) {
    FromText(text);
    return *this;
}

void TExponential::SetDouble(double value) {
    // NaN, the infinities and NullFloat all give the null value with exponent 0.
    if (IsNullFloat(value) || !std::isfinite(value)) {
        Value = NullInt;
        Exponent = 0;
        return;
    }
    // The value is written with eight mantissa decimals and read back through FromText, so the
    // mantissa is rounded to this object's Decimals there.
    FromText(FormatFloat(u"0.00000000E+00000000", value, TFormatSettings::Invariant()));
}

TExponential& TExponential::operator=(double value) {
    SetDouble(value);
    return *this;
}

double TExponential::ToDouble() const {
    if (IsNull()) return NullFloat;
    // Like the other text-to-number conversions: a number beyond a double's
    // range raises EConvertError; one too small for it reads as zero.
    return StrToFloat(ToText(), TFormatSettings::Invariant());
}

TExponential& TExponential::operator=(const TExponential& other) {
    // Only the mantissa and the exponent are taken from other; ExponentWidth stays this object's.
    AssignRescaled(other);
    Exponent = other.Exponent;
    return *this;
}

TFixFloat TExponential::GetMantissa() const { return TFixFloat(Decimals, Value, TypeCode); }

void TExponential::SetParts(const TFixFloat& mantissa, int32_t exponent) {
    AssignRescaled(mantissa);
    Exponent = exponent;
}

void TExponential::GetParts(TFixFloat& mantissa, int32_t& exponent) const {
    mantissa.AssignRescaled(*this);
    exponent = Exponent;
}

// Orders normalised non-zero values of one decimal count by their numbers:
// the signs first, then the exponents, then the mantissas.
bool TExponential::operator<(const TExponential& other) const {
    // Two zeros are equal whatever their exponents; otherwise a null value is the least.
    if (Value == 0 && other.Value == 0) return false;
    if (IsNull()) return true;
    if (other.IsNull()) return false;
    if (Value >= 0) {
        if (other.Value < 0) return false;
        if (Exponent != other.Exponent) return Exponent < other.Exponent;
    } else {
        if (other.Value >= 0) return true;
        // Among negatives a larger exponent means a smaller number. Example: -1.0E+3 < -1.0E+2
        // because 3 > 2.
        if (Exponent != other.Exponent) return Exponent > other.Exponent;
    }
    // Equal exponents compare the scaled mantissas directly, which matches the numbers only when
    // both use the same Decimals.
    return Value < other.Value;
}

bool TExponential::operator==(const TExponential& other) const {
    // Zeros are equal whatever their exponents, and so are null values.
    return Value == other.Value && (Value == 0 || IsNull() || Exponent == other.Exponent);
}

TExponential TExponential::FromDoubleLikeThis(double value) const {
    return TExponential(Decimals, ExponentWidth, value);
}

TExponential TExponential::FromRawInt(int32_t value) const { return TExponential(Decimals, ExponentWidth, value); }

// A double is first converted with this object's Decimals and ExponentWidth.
bool TExponential::operator<(double value) const { return *this < FromDoubleLikeThis(value); }
bool TExponential::operator==(double value) const { return *this == FromDoubleLikeThis(value); }
// The int is taken as a raw scaled mantissa, not as a whole number.
bool TExponential::operator<(int32_t value) const { return *this < FromRawInt(value); }
bool TExponential::operator==(int32_t value) const { return *this == FromRawInt(value); }

}  // namespace orvik
