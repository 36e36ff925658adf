/*
 * Checks the decimal readers against a table of cases. ReadDecimal gets bytes, a start position,
 * an upper bound and whether the bytes are a window or the whole text, and each case says whether
 * a number is found and, if so, its value, digit width and whether it passed the bound.
 * ReadWholeDecimal is then checked on fields that must be digits from end to end.
 */
#include <gtest/gtest.h>

#include <string>

#include "pdf/PdfDecimal.h"

namespace {

// The fields after bytesAre are the expected result; value, width and tooLarge are checked only
// when found is true.
struct DecimalCase {
    const char* name;
    std::string bytes;
    size_t position;
    int64_t bound;
    TPdfBytes bytesAre;
    bool found;
    int64_t value;
    int32_t width;
    bool tooLarge;
};

// One reader for every number that names a position, a count or a length:
// "not found" is nothing, never a value that could be a position, and a
// number beyond its bound comes back marked, without overflowing.
TEST(PdfDecimal, ReadsWithinItsBound) {
    constexpr int64_t kPosition = PdfLimits::LargestPosition;
    constexpr int64_t kObject = PdfLimits::LargestObjectNumber;
    // A number over its bound reports value 0 but still its full width. Digits running to a
    // window's end are not found, while digits ending a whole text are. Leading zeros add width
    // but not size.
    const DecimalCase cases[] = {
        {"plain", "12 0 R", 0, kPosition, TPdfBytes::Window, true, 12, 2, false},
        {"inside the bytes", "/Prev 1234>>", 6, kPosition, TPdfBytes::Window, true, 1234, 4, false},
        {"leading zeros count as digits", "0000001234 00000 n", 0, kPosition, TPdfBytes::Window, true, 1234, 10, false},
        {"no digit", "/Root R", 6, kPosition, TPdfBytes::Whole, false, 0, 0, false},
        {"a sign is no digit", "-5 ", 0, kPosition, TPdfBytes::Whole, false, 0, 0, false},
        {"position outside", "12", 2, kPosition, TPdfBytes::Whole, false, 0, 0, false},
        {"digits cut by the window's end", "startxref\n1234", 10, kPosition, TPdfBytes::Window, false, 0, 0, false},
        {"digits ending a whole text", "/Length 37", 8, kPosition, TPdfBytes::Whole, true, 37, 2, false},
        {"the largest position", "9999999999 ", 0, kPosition, TPdfBytes::Window, true, kPosition, 10, false},
        {"one past the limit", "10000000000 ", 0, kPosition, TPdfBytes::Window, true, 0, 11, true},
        {"the largest signed value", "9223372036854775807 2", 0, kObject, TPdfBytes::Window, true, 0, 19, true},
        {"far beyond 64 bits", std::string(40, '9') + ">>", 0, kPosition, TPdfBytes::Whole, true, 0, 40, true},
        {"many leading zeros", std::string(30, '0') + "7 ", 0, kObject, TPdfBytes::Whole, true, 7, 31, false},
        {"the largest object number", "2147483647 1", 0, kObject, TPdfBytes::Window, true, kObject, 10, false},
        {"a bound below a digit", "7 ", 0, 5, TPdfBytes::Whole, true, 0, 1, true},
    };
    for (const DecimalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<TPdfDecimal> number = ReadDecimal(c.bytes, c.position, c.bound, c.bytesAre);
        // ASSERT ends the test on a mismatch, so the dereferences below never touch an empty
        // result.
        ASSERT_EQ(number.has_value(), c.found);
        if (!c.found) continue;
        EXPECT_EQ(number->Value, c.value);
        EXPECT_EQ(number->Width, c.width);
        EXPECT_EQ(number->TooLarge, c.tooLarge);
    }
}

TEST(PdfDecimal, WholeFields) {
    EXPECT_EQ(ReadWholeDecimal(std::string_view("0000012345"), PdfLimits::LargestPosition)->Value, 12345);
    EXPECT_EQ(ReadWholeDecimal(std::string_view("65535"), 99999)->Value, 65535);
    // None of these is a whole field: it is empty, has a space inside, a trailing letter or a
    // leading space, or starts with a sign.
    for (const char* field : {"", "00000 1234", "000000123x", " 12", "+12"})
        EXPECT_FALSE(ReadWholeDecimal(std::string_view(field), PdfLimits::LargestPosition)) << '"' << field << '"';
}

}  // namespace
