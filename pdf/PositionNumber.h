#pragma once
// A decimal number in the file that the edit keeps right: one that names a
// byte position (the value after "startxref", a "/Prev", an "/XRefStm"), or
// one that the edit sets (a cross-reference stream's "/Length", a field
// width of its "/W"). Where its digits stand, how many there are, and the
// value it must hold once bytes have moved.

#include <cstdint>

struct TPositionNumber {
    int64_t Position = 0;
    int32_t Width = 0;
    int64_t Value = 0;
    // The digit count the loaded file has there.
    int32_t OldWidth = 0;
    // False for a length or width: its value does not move with the bytes.
    bool NamesPosition = true;
};
