/*
 * Converts 64-bit results and doubles into the scaled 32-bit values. Doubles are rounded on their
 * decimal digits instead of their binary value.
 */
#include "foundation/FixedPointScaling.h"

#include <cmath>

#include "foundation/NullValues.h"
#include "platform/DecimalNumber.h"

namespace orvik {

namespace {
constexpr int64_t kLargestScaled = 2147483647;
}  // namespace

int32_t ToScaledValue(int64_t value) {
    // -2147483648 is also rejected, so the range stays symmetric.
    if (value < -kLargestScaled || value > kLargestScaled) return NullInt;
    return static_cast<int32_t>(value);
}

bool ScaleDoubleWide(double value, unsigned decimals, int64_t& scaled) {
    if (IsNullFloat(value) || !std::isfinite(value)) return false;
    TDecimalNumber number = TDecimalNumber::FromDouble(value);
    const int places = static_cast<int>(decimals);
    number.RoundToDecimals(places, TDecimalNumber::TRounding::HalfAwayFromZero);
    // PointPosition() + places is the count of digits the loop collects. At most 18 keeps
    // magnitude below 10^18, within int64.
    if (number.PointPosition() + places > 18) return false;
    int64_t magnitude = 0;
    for (int power = number.PointPosition() - 1; power >= -places; --power)
        magnitude = magnitude * 10 + (number.DigitAt(power) - '0');
    scaled = number.IsNegative() ? -magnitude : magnitude;
    return true;
}

int32_t ScaleDouble(double value, unsigned decimals) {
    int64_t scaled = 0;
    // A wide result that does not fit in 32 bits becomes NullInt.
    return ScaleDoubleWide(value, decimals, scaled) ? ToScaledValue(scaled) : NullInt;
}

}  // namespace orvik
