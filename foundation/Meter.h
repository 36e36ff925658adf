#pragma once
// Lengths and depths in metres, held as fixed-point values of five decimals
// (Value counts hundred-thousandths of a metre: 1.5 m is 150000). A depth
// prints with two decimals, cut.

#include <cstdint>

#include "foundation/FixFloat.h"

namespace orvik {

class TMeter : public TFixFloat {
public:
    static constexpr uint32_t kTypeCode = 0x1202;
    static constexpr unsigned kDecimals = 5;

    explicit TMeter(int32_t scaledValue = NullInt, uint32_t typeCode = kTypeCode);
    explicit TMeter(double metres, uint32_t typeCode = kTypeCode);

    int32_t ToMillimetres() const;
    void SetMillimetres(int32_t millimetres);
    TMeter& operator=(double metres);
    TMeter& operator=(const UnicodeString& text);

    // Only a value of five decimals can be taken; another throws EProgrammingError.
    void Assign(const TFixFloat& source) override;

    // The scaled values compared; two null values are equal.
    bool operator==(const TMeter& other) const { return Value == other.Value; }

    // A null object or operand gives a copy of this object.
    TMeter operator+(const TMeter& other) const;
    TMeter operator-(const TMeter& other) const;
    TMeter operator+(int32_t metres) const;
    TMeter operator-(int32_t metres) const;
    TMeter operator+(double metres) const;
    TMeter operator-(double metres) const;

    static TMeter Parse(const UnicodeString& text, const TMeter& defaultMeter, int mode);
    static TMeter Parse(const UnicodeString& text, int32_t defaultScaledValue, int mode);
    // From a to b; null when either is null.
    static TMeter Distance(const TMeter& a, const TMeter& b);

    using TFixFloat::ScaledSum;
    // With another length of the same unit.
    int32_t ScaledSum(const TMeter& other, bool subtract) const;
};

class TDepth : public TMeter {
public:
    static constexpr uint32_t kTypeCode = 0x11202;

    explicit TDepth(int32_t scaledValue = NullInt);
    explicit TDepth(double metres);
    // A text that does not read leaves the null value.
    explicit TDepth(const UnicodeString& text);

    // Metres with exactly two decimals, cut: 12.34567 m gives 12.34.
    UnicodeString ToText() const override;
    TDepth& operator=(double metres);

    bool operator==(const TDepth& other) const { return Value == other.Value; }

    TDepth operator+(const TMeter& other) const;
    TDepth operator-(const TMeter& other) const;
    TDepth operator+(int32_t metres) const;
    TDepth operator-(int32_t metres) const;
    TDepth operator+(double metres) const;
    TDepth operator-(double metres) const;

    // Halfway between, truncated toward zero; null when either is null.
    static TDepth Middle(const TDepth& a, const TDepth& b);
    static TDepth FromMetres(int32_t metres);
    static TDepth Parse(const UnicodeString& text, const TDepth& defaultDepth, int mode);
    static TDepth Parse(const UnicodeString& text, int32_t defaultScaledValue, int mode);
};

}  // namespace orvik
