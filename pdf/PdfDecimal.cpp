/*
 * Reads a run of ASCII digits as a bounded decimal, for byte text and 16-bit text alike through
 * one template that the exported overloads forward to. A number past the caller's bound keeps its
 * width but comes back TooLarge with value 0.
 */
#include "pdf/PdfDecimal.h"

namespace {

template <typename Char>
std::optional<TPdfDecimal> Read(std::basic_string_view<Char> bytes, size_t position, int64_t bound,
                                TPdfBytes bytesAre) {
    const auto isDigit = [](Char ch) { return ch >= Char('0') && ch <= Char('9'); };
    if (position >= bytes.size() || !isDigit(bytes[position])) return std::nullopt;
    TPdfDecimal number;
    size_t end = position;
    for (; end < bytes.size() && isDigit(bytes[end]); ++end) {
        const int digit = static_cast<int>(bytes[end] - Char('0'));
        // Checked before the step, so that the value never passes the bound.
        if (!number.TooLarge && (number.Value > bound / 10 || number.Value * 10 > bound - digit))
            number.TooLarge = true;
        // With bound 100 and "101", the last step finds 10*10 > 100-1, so TooLarge is set and
        // later digits only add to the width.
        if (!number.TooLarge) number.Value = number.Value * 10 + digit;
    }
    // In a window, digits may go on past its end, so a run that reaches the end gives nothing.
    if (end == bytes.size() && bytesAre == TPdfBytes::Window) return std::nullopt;
    const size_t width = end - position;
    number.Width = width > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(width);
    if (number.TooLarge) number.Value = 0;
    return number;
}

template <typename Char>
std::optional<TPdfDecimal> ReadWhole(std::basic_string_view<Char> bytes, int64_t bound) {
    const std::optional<TPdfDecimal> number = Read(bytes, 0, bound, TPdfBytes::Whole);
    // Anything after the digits, as in "12a", gives nothing.
    if (!number || static_cast<size_t>(number->Width) != bytes.size()) return std::nullopt;
    return number;
}

}  // namespace

std::optional<TPdfDecimal> ReadDecimal(std::string_view bytes, size_t position, int64_t bound, TPdfBytes bytesAre) {
    return Read(bytes, position, bound, bytesAre);
}

std::optional<TPdfDecimal> ReadDecimal(std::u16string_view text, size_t position, int64_t bound, TPdfBytes bytesAre) {
    return Read(text, position, bound, bytesAre);
}

std::optional<TPdfDecimal> ReadWholeDecimal(std::string_view bytes, int64_t bound) { return ReadWhole(bytes, bound); }

std::optional<TPdfDecimal> ReadWholeDecimal(std::u16string_view text, int64_t bound) { return ReadWhole(text, bound); }
