/*
 * Computes integer powers by square-and-multiply over the exponent's bits: PowerInt in doubles,
 * IntPower in wrapping unsigned 32-bit arithmetic, and IntPowerChecked in 64 bits with a range
 * check after every product. It also interpolates along the straight line through two points, in
 * doubles or in integers.
 */
#include "foundation/NumericHelpers.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "foundation/FloatEpsilon.h"
#include "foundation/NullValues.h"

namespace orvik {

namespace {

// Square-and-multiply over the bits of a non-negative exponent.
double SquareAndMultiply(double base, uint32_t n) {
    double result = 1.0;
    while (n > 0) {
        // For n = 5 (binary 101), result takes base and then base to the fourth, while base
        // squares once per bit.
        if (n & 1u) result *= base;
        base *= base;
        n >>= 1;
    }
    return result;
}

bool InInt32(int64_t value) {
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

}  // namespace

double PowerInt(double base, int32_t exponent) {
    if (base == 0.0) return exponent == 0 ? 1.0 : 0.0;
    // The magnitude as unsigned, so that the smallest exponent negates too.
    uint32_t n = static_cast<uint32_t>(exponent);
    if (exponent < 0) {
        // A negative exponent inverts the base first: 2 to the -3 becomes 0.5 cubed, 0.125.
        base = 1.0 / base;
        n = 0u - n;
        if (base == 0.0) return 0.0;  // the base was infinite
    }
    return SquareAndMultiply(base, n);
}

int32_t IntPower(int32_t base, int32_t exponent) {
    if (exponent < 0) return 0;
    // Unsigned, so that overflow wraps modulo 2^32 instead of being undefined signed overflow.
    uint32_t result = 1;
    uint32_t factor = static_cast<uint32_t>(base);
    for (uint32_t n = static_cast<uint32_t>(exponent); n > 0; n >>= 1) {
        if (n & 1u) result *= factor;
        factor *= factor;
    }
    return static_cast<int32_t>(result);
}

int32_t IntPowerChecked(int32_t base, int32_t exponent) {
    if (exponent < 0) return 0;
    if (exponent == 0) return 1;
    if (exponent == 1) return base;
    int64_t result = 1;
    int64_t factor = base;
    for (uint32_t n = static_cast<uint32_t>(exponent);;) {
        if (n & 1u) {
            result *= factor;
            if (!InInt32(result)) throw std::runtime_error("overflow");
        }
        n >>= 1;
        // Breaking before squaring keeps an unused square from throwing: for 32768 squared the
        // result is 2^30 and fits, though the next square of factor, 2^60, would not.
        if (n == 0) break;
        factor *= factor;
        if (!InInt32(factor)) throw std::runtime_error("overflow");
    }
    return static_cast<int32_t>(result);
}

double Interpolate(double x0, double y0, double x1, double y1, double x) {
    if (std::fabs(x1 - x0) < kEpsilon) return NullFloat;
    return (x - x0) * (y1 - y0) / (x1 - x0) + y0;
}

int32_t InterpolateInt(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x) {
    if (x1 == x0) return NullInt;
    // Differences in 64 bits: exact for every pair of 32-bit arguments.
    const double dy = static_cast<double>(int64_t{y1} - y0);
    const double dx = static_cast<double>(int64_t{x} - x0);
    const double span = static_cast<double>(int64_t{x1} - x0);
    // InterpolateInt(0, 0, 10, 100, 3) is trunc(0 + 100 * 3 / 10) = 30.
    const double result = std::trunc(y0 + dy * dx / span);
    if (!(result >= std::numeric_limits<int32_t>::min() && result <= std::numeric_limits<int32_t>::max()))
        return NullInt;
    return static_cast<int32_t>(result);
}

}  // namespace orvik
