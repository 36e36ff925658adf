#pragma once
// The one reader of the decimal numbers that a PDF writes for positions,
// counts and lengths: the number after "startxref", a /Prev or /XRefStm, a
// stream's /Length, a subsection's first object and count, an entry's
// fields, an object stream's /N, /First and header pairs. Each caller names
// the largest value it accepts, so that no number, however many digits it
// has, can overflow what reads it. Positions count from 0.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "pdf/PdfLimits.h"

// What the bytes a number is read from are: a window of the file, whose end
// may cut a number short, or a whole text, whose end may end one.
enum class TPdfBytes { Window, Whole };

struct TPdfDecimal {
    // The number; 0 when TooLarge.
    int64_t Value = 0;
    // Its digits, leading zeros included (all of them when TooLarge).
    int32_t Width = 0;
    // Set when the number exceeds the bound the caller named.
    bool TooLarge = false;
};

// The run of ASCII digits at position, read as a decimal number of at most
// bound (no sign, no blank). Nothing when the position lies outside the
// bytes, no digit stands there, or (in a Window) the digits run up to its
// end. A longer run of digits is not refused here: it comes back TooLarge.
inline std::optional<TPdfDecimal> ReadDecimal(std::string_view bytes, size_t position, int64_t bound,
                                              TPdfBytes bytesAre) {
    const auto isDigit = [](char ch) { return ch >= '0' && ch <= '9'; };
    if (position >= bytes.size() || !isDigit(bytes[position])) return std::nullopt;
    // One pass: leading zeros add nothing, nineteen significant digits still
    // fit 64 bits unsigned, and a twentieth is beyond any bound.
    uint64_t value = 0;
    size_t significant = 0;
    size_t end = position;
    for (; end < bytes.size() && isDigit(bytes[end]); ++end) {
        const auto digit = static_cast<uint64_t>(bytes[end] - '0');
        if (value != 0 || digit != 0) ++significant;
        if (significant <= 19) value = value * 10 + digit;
    }
    if (end == bytes.size() && bytesAre == TPdfBytes::Window) return std::nullopt;
    TPdfDecimal number;
    const size_t width = end - position;
    number.Width = width > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(width);
    if (significant > 19 || bound < 0 || value > static_cast<uint64_t>(bound))
        number.TooLarge = true;
    else
        number.Value = static_cast<int64_t>(value);
    return number;
}
// The same in a window of the file's bytes.
inline std::optional<TPdfDecimal> ReadDecimal(const std::vector<uint8_t>& window, size_t position, int64_t bound) {
    return ReadDecimal(std::string_view(reinterpret_cast<const char*>(window.data()), window.size()), position, bound,
                       TPdfBytes::Window);
}
// The number that makes up the whole of the bytes (a fixed-width field, a
// value's text); nothing when they hold anything else.
inline std::optional<TPdfDecimal> ReadWholeDecimal(std::string_view bytes, int64_t bound) {
    const std::optional<TPdfDecimal> number = ReadDecimal(bytes, 0, bound, TPdfBytes::Whole);
    if (!number || static_cast<size_t>(number->Width) != bytes.size()) return std::nullopt;
    return number;
}
