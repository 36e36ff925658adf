#pragma once
// The text encoding of a structured file.

#include <cstdint>

namespace orvik::file {

enum class TFileEncoding : uint32_t {
    Detect = 0,   // find out from the first bytes when loading
    Utf16 = 1,    // UTF-16 little-endian
    Utf16BE = 2,  // UTF-16 big-endian
    Utf8 = 3,
    Utf7 = 4,
    ShiftJis = 5,  // code page 932
    Jis = 6,       // ISO-2022-JP, code page 50220
    EucJp = 7,     // EUC-JP, code page 20932
};

}  // namespace orvik::file
