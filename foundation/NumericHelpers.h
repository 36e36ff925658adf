#pragma once
// Whole-number powers and linear interpolation.

#include <cstdint>

namespace orvik {

// base to the exponent; a zero base gives 0.0 for every exponent but 0.
double PowerInt(double base, int32_t exponent);
// In 32-bit arithmetic, wrapping around on overflow; a negative exponent gives 0.
int32_t IntPower(int32_t base, int32_t exponent);
// As IntPower, but throws std::runtime_error("overflow") when the power lies
// outside the 32-bit range.
int32_t IntPowerChecked(int32_t base, int32_t exponent);

// The y at x of the line through (x0, y0) and (x1, y1); NullFloat when x0 and
// x1 coincide.
double Interpolate(double x0, double y0, double x1, double y1, double x);
// The same in integers, truncated toward zero; NullInt when x0 equals x1 or
// the result does not fit in 32 bits.
int32_t InterpolateInt(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x);

}  // namespace orvik
