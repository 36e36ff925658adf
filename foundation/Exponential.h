#pragma once
// A number in scientific notation: a fixed-point mantissa (the TFixFloat part)
// times ten to the power Exponent, printed as mantissa, "E", exponent
// (1.2345E+02). The text reader keeps one digit before the mantissa's point;
// values set from parts are taken as they are.

#include <cstdint>

#include "foundation/FixFloat.h"

namespace orvik {

class TExponential : public TFixFloat {
public:
    static constexpr uint32_t kTypeCode = 0x2202;

    // Nine or more decimals throw EProgrammingError. exponentWidth -1
    // prints the exponent plainly, any other value with at least two digits.
    TExponential(unsigned decimals, int32_t exponentWidth, int32_t scaledMantissa);
    TExponential(unsigned decimals, int32_t exponentWidth, double number);
    TExponential(const TExponential&) = default;

    // The mantissa i, not normalised, with the exponent 0.
    static TExponential FromInt(int32_t value, unsigned decimals);
    // The null value for an empty text or one that does not read.
    static TExponential Parse(const UnicodeString& text, unsigned decimals, int32_t exponentWidth);

    UnicodeString ToText() const override;
    // Reads "[sign]digits[.digits][E[sign]digits]" at this object's decimals,
    // moving the point behind the first digit. A false result leaves the
    // value and the exponent as they were.
    bool FromText(const UnicodeString& text) override;
    void SetText(const UnicodeString& text) { FromText(text); }
    TExponential& operator=(const UnicodeString& text);

    // The double's nine leading digits, read at this object's decimals.
    void SetDouble(double value);
    TExponential& operator=(double value);
    // The text form read with a point; NullFloat for the null value. Raises
    // EConvertError when the number lies beyond a double's range.
    double ToDouble() const;

    // The other's mantissa at this object's decimals, and its exponent; the
    // exponent width stays.
    TExponential& operator=(const TExponential& other);

    TFixFloat GetMantissa() const;
    int32_t GetExponent() const { return Exponent; }
    void SetExponent(int32_t exponent) { Exponent = exponent; }
    void SetParts(const TFixFloat& mantissa, int32_t exponent);
    void GetParts(TFixFloat& mantissa, int32_t& exponent) const;

    // The raw mantissa values and the exponents compared (see the .cpp); a
    // double is first made an exponential value at this object's decimals, an
    // int the mantissa value i with the exponent 0.
    bool operator<(const TExponential& other) const;
    bool operator==(const TExponential& other) const;
    bool operator<(double value) const;
    bool operator==(double value) const;
    bool operator<(int32_t value) const;
    bool operator==(int32_t value) const;

    int32_t Exponent = 0;
    int32_t ExponentWidth;

private:
    TExponential FromDoubleLikeThis(double value) const;
    TExponential FromRawInt(int32_t value) const;
};

}  // namespace orvik
