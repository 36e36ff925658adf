#pragma once
// A decimal number held exactly: Value counts units of 10^-Decimals (0 to 8
// decimals, chosen per object); NullInt in Value is the null value. 12.34 is
// Value 1234 at 2 decimals. Rounding is half away from zero, division
// truncates toward zero. A scaled value that would leave the 32-bit range
// becomes the null value.

#include <cstdint>

#include "foundation/BasicDataObject.h"
#include "foundation/NullValues.h"

namespace orvik {

class TFixFloat : public TBasicNumeric {
public:
    static constexpr uint32_t kTypeCode = 0x202;

    // 0 decimals, the null value.
    TFixFloat() : TBasicNumeric(kTypeCode, NullInt), Decimals(0) {}
    // Nine or more decimals throw EProgrammingError.
    TFixFloat(unsigned decimals, int32_t scaledValue, uint32_t typeCode = kTypeCode);
    TFixFloat(unsigned decimals, double number, uint32_t typeCode = kTypeCode);
    TFixFloat(const TFixFloat&) = default;
    TFixFloat& operator=(const TFixFloat&) = default;

    static TFixFloat FromInt(int32_t value, unsigned decimals);
    // The text at the default's decimal count; the default for an empty text,
    // a text that does not read, or (mode 1) a negative number.
    static TFixFloat Parse(const UnicodeString& text, const TFixFloat& defaultValue, int mode);
    static TFixFloat Parse(const UnicodeString& text, unsigned decimals, int32_t defaultScaledValue, int mode);

    UnicodeString ToText() const override;
    // A decimal text at this object's decimal count, rounded on the first
    // dropped digit; false (Value kept) for a text that does not read.
    bool FromText(const UnicodeString& text) override;
    // Takes the source's type code, value and decimal count.
    virtual void Assign(const TFixFloat& source);

    void SetInt(int32_t value);
    void SetDouble(double value);
    void SetText(const UnicodeString& text) { FromText(text); }
    TFixFloat& operator=(double value);
    TFixFloat& operator=(const UnicodeString& text);

    // The text with n decimals (none when n <= 0, the fraction then cut).
    UnicodeString FormatText(int n) const;
    int32_t IntegerPart() const;
    int32_t FractionPart() const;
    double ToDouble() const;
    // The source's number at this object's decimal count (truncating).
    TFixFloat& AssignRescaled(const TFixFloat& source);

    // n decimals kept (a negative n rounds to tens, hundreds, ...); the
    // decimal count stays. Round: halves away from zero; Truncate: toward
    // zero; Ceil: away from zero.
    TFixFloat Round(int n) const;
    TFixFloat Truncate(int n) const;
    TFixFloat Ceil(int n) const;

    // A null value is less than everything, a null value included.
    bool operator<(const TFixFloat& other) const;
    bool operator>(const TFixFloat& other) const;
    bool operator<=(const TFixFloat& other) const;
    bool operator>=(const TFixFloat& other) const;
    bool operator==(const TFixFloat& other) const;
    bool operator<(int32_t value) const;
    bool operator==(int32_t value) const;
    bool operator<(double value) const;
    bool operator==(double value) const;

    TFixFloat operator+(int32_t value) const;
    TFixFloat operator-(int32_t value) const;
    TFixFloat operator+(double value) const;
    TFixFloat operator-(double value) const;
    TFixFloat& operator+=(int32_t value);
    TFixFloat& operator-=(int32_t value);
    TFixFloat& operator+=(double value);
    TFixFloat& operator-=(double value);

    // Value plus or minus an operand at this decimal count (int: whole
    // units; double: rounded half away from zero); NullInt when the operand
    // has no number or the result leaves the range. The object must not be
    // null.
    int32_t ScaledSum(int32_t value, bool subtract) const;
    int32_t ScaledSum(double value, bool subtract) const;

    uint16_t Decimals;

private:
    enum class TRoundMode { Nearest, TowardZero, AwayFromZero };
    TFixFloat Rounded(int n, TRoundMode mode) const;
    // -1, 0 or 1 as the numbers compare; neither may be null.
    int CompareExact(const TFixFloat& other) const;
};

}  // namespace orvik
