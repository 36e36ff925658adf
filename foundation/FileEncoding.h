#pragma once
// The text encodings of structured-data files. Values outside 0..7 are
// invalid: loading and saving with them fail.

#include <cstdint>

namespace orvik::file {

enum class TFileEncoding : uint32_t {
    Detect = 0,    // to be detected from the first bytes (loading only)
    Utf16 = 1,     // UTF-16 little-endian, mark FF FE
    Utf16BE = 2,   // UTF-16 big-endian, mark FE FF
    Utf8 = 3,      // UTF-8, mark EF BB BF
    Utf7 = 4,      // UTF-7, no mark
    ShiftJis = 5,  // code page 932
    Jis = 6,       // ISO-2022-JP, code page 50220
    EucJp = 7,     // EUC-JP, code page 20932
};

}  // namespace orvik::file
