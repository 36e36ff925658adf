#pragma once
// The tolerance below which two doubles, or a double and zero, count as equal
// in the value conversions: the distance from 1.0 to the next double.

#include <limits>

namespace orvik {

inline constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
static_assert(kEpsilon == 2.220446049250313e-16);

}  // namespace orvik
