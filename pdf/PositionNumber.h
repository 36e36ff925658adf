#pragma once
// A decimal number in the file that names a byte position (the value after
// "startxref", a trailer's "/Prev"): where its digits stand, how many there
// are, and the position it must name once bytes have moved.

#include <cstdint>

struct TPositionNumber {
    int64_t Position = 0;
    int32_t Width = 0;
    int64_t Value = 0;
    // The digit count the loaded file has there.
    int32_t OldWidth = 0;
};
