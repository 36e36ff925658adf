#pragma once
// Scaled 32-bit integers of the fixed-point values. A scaled value that leaves
// -2147483647..2147483647 has no value: it becomes NullInt rather than a
// wrapped-around number.

#include <cstdint>

namespace orvik {

// 10^0 to 10^8.
inline constexpr int64_t kPowerOfTen[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// NullInt when the value lies outside the range of a scaled value.
int32_t ToScaledValue(int64_t value);
// value x 10^decimals, rounded half away from zero on the value's shortest
// decimal form (0.125 gives 13 at two decimals, 1.005 gives 101); NullInt for
// NullFloat, NaN, the infinities and every result outside the range.
int32_t ScaleDouble(double value, unsigned decimals);
// The same in 64 bits, for an operand of a sum: false when the scaled value
// has more than 18 digits or there is no number.
bool ScaleDoubleWide(double value, unsigned decimals, int64_t& scaled);

}  // namespace orvik
