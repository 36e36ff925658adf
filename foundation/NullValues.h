#pragma once
// "No value" markers inside the ordinary value range, and the process-wide
// second decimal separator that number texts may use beside ".".

#include <cstdint>

#include "platform/UnicodeString.h"

namespace orvik {

// Eight above the type minimum, so that the minimum stays an ordinary value.
inline constexpr int32_t NullInt = static_cast<int32_t>(0x80000008u);
inline constexpr int64_t NullInt64 = static_cast<int64_t>(0x8000000000000008ull);
// A tiny positive normal number (bit pattern 0x003CC359E067A349), not a NaN,
// so it survives copying and comparing like any other double.
inline constexpr double NullFloat = 1.6e-307;

inline bool IsNullInt(int32_t value) { return value == NullInt; }
inline bool IsNullInt64(int64_t value) { return value == NullInt64; }
inline bool IsNullFloat(double value) { return value == NullFloat; }

inline double ZeroFloat() { return 0.0; }
inline bool IsZeroFloat(const double& value) { return value == 0.0; }

// The user locale's decimal separator (first character), "." when it cannot
// be read; set once during static initialisation.
char16_t GetDecimalSeparator();
// Reads the separator again from the locale; run once at start-up.
void InitDecimalSeparator();
// The text with its first DecimalSeparator replaced by ".".
UnicodeString ToDotDecimal(UnicodeString text);

namespace detail {
// For tests only: replaces the separator that the functions above use.
void SetDecimalSeparatorForTest(char16_t separator);
}  // namespace detail

}  // namespace orvik
