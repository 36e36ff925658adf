#pragma once
// A double as the decimal number that it stands for: the shortest digit string
// that reads back as the same double. Rounding works on these digits, so that
// 1.005 rounds to 1.01 at two decimals as written, not to the 1.00 that its
// binary neighbour 1.00499999999999989... would give.

#include <string>

class TDecimalNumber {
public:
    enum class TRounding { HalfAwayFromZero, Floor, Ceil, TowardZero };

    // value must be finite.
    static TDecimalNumber FromDouble(double value);

    bool IsZero() const { return digits_.empty(); }
    bool IsNegative() const { return negative_; }
    // Significant digits without leading or trailing zeros; empty for zero.
    const std::string& Digits() const { return digits_; }
    // The number is 0.Digits() x 10^PointPosition(): 123.45 has the digits
    // 12345 and the point position 3, 0.012 the digits 12 and the position -1.
    int PointPosition() const { return point_; }

    // Keeps `decimals` digits behind the point (a negative count rounds to
    // tens, hundreds, ...). A zero result is never negative.
    void RoundToDecimals(int decimals, TRounding rounding);
    // Keeps `count` (1 or more) significant digits.
    void RoundToSignificant(int count, TRounding rounding);

    // The nearest double (infinite when out of range).
    double ToDouble() const;
    // The digit at a power of ten (0 for positions outside the digits).
    char DigitAt(int power) const;

private:
    void RoundKeeping(int keep, TRounding rounding);
    void Normalise();

    bool negative_ = false;
    std::string digits_;
    int point_ = 0;
};
