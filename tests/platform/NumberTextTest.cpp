/*
 * Checks number and date conversions: FormatFloat patterns with digit, optional-digit, exponent,
 * quoted and comma parts; StrToFloat's strict syntax and range handling; integer conversion with a
 * default; and FormatDateTime. Comma builds settings that differ from the defaults only in the
 * decimal separator, which shows that the printed and accepted separator comes from the settings
 * and not from the pattern.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "platform/FloatParse.h"
#include "platform/FormatFloat.h"
#include "platform/SysUtils.h"

namespace {

TFormatSettings Comma() {
    TFormatSettings settings;
    settings.DecimalSeparator = u',';
    return settings;
}

}  // namespace

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. A result that rounds to zero
// loses its sign, as with -0.4 and -0.004. In "0E+0", 150000 becomes 1.5E+5, and the mantissa
// rounds to 2. "E-" prints a sign only for negative exponents. The comma in "0,000" adds no group
// separators.
TEST(FormatFloat, PatternsRoundHalfAwayFromZero) {
    const TFormatSettings dot = TFormatSettings::Invariant();
    struct Case {
        const char16_t* pattern;
        double value;
        const char16_t* text;
    } cases[] = {
        {u"0", 2.5, u"3"},
        {u"0", -2.5, u"-3"},
        {u"0", -0.4, u"0"},
        {u"0", 1e20, u"100000000000000000000"},
        {u"0000000000", 1234, u"0000001234"},
        {u"0000000000", 12345678901.0, u"12345678901"},
        {u"00", -5, u"-05"},
        {u"0.00", 123.456, u"123.46"},
        {u"0.00", 1.005, u"1.01"},  // as written, not as its binary neighbour
        {u"0.00", 2.675, u"2.68"},
        {u"0.00", 0.999, u"1.00"},
        {u"0.00", -0.004, u"0.00"},
        {u"0.00000000", 1.0 / 3.0, u"0.33333333"},
        {u"0.00000000", 1e-17, u"0.00000000"},
        {u"0.0#", 1.5, u"1.5"},
        {u"#.##", 0.25, u".25"},
        {u"0E+0", 150000.0, u"2E+5"},
        {u"0E+0", 9.6, u"1E+1"},
        {u"0.00E+00", 150000.0, u"1.50E+05"},
        {u"0.00E+00", -0.00012345, u"-1.23E-04"},
        {u"0.00E-00", 12345.0, u"1.23E04"},
        {u"0.00000000E+0", 1e-6, u"1.00000000E-6"},
        {u"0.00E+00", 9.996, u"1.00E+01"},
        {u"0.00E+00", 0.0, u"0.00E+00"},
        {u"0.0E+0", 1e300, u"1.0E+300"},
        {u"\"x\"0.0' m'", 2.25, u"x2.3 m"},
        {u"0,000", 1234567, u"1234567"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(c.pattern, c.value, dot), c.text) << UnicodeString(c.pattern) << " " << c.value;
    // The '.' in the pattern still marks where the fraction starts, but the settings' comma is
    // what gets printed.
    EXPECT_EQ(FormatFloat(u"0.00", 1.5, Comma()), u"1,50");
    EXPECT_EQ(FormatFloat(u"0.0E+0", 15, Comma()), u"1,5E+1");
    // NaN and infinities ignore the pattern and print as NAN and -INF.
    EXPECT_EQ(FormatFloat(u"0", std::nan("")), u"NAN");
    EXPECT_EQ(FormatFloat(u"0", -HUGE_VAL), u"-INF");
}

// StrToFloat accepts only the settings' decimal separator. It rejects spaces, hex and INF, and it
// needs a digit on at least one side of the point and after an exponent mark.
TEST(FloatParse, LocaleSeparatorOnly) {
    const TFormatSettings dot = TFormatSettings::Invariant();
    EXPECT_EQ(StrToFloat(u"2.5e3", dot), 2500.0);
    EXPECT_EQ(StrToFloat(u"-.5", dot), -0.5);
    EXPECT_EQ(StrToFloat(u"+1.", dot), 1.0);
    // Underflow gives 0 instead of an error, while overflow such as 1e400 throws.
    EXPECT_EQ(StrToFloat(u"1E-400", dot), 0.0);
    EXPECT_EQ(StrToFloat(u"0."
                         u"00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                         u"00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                         u"00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                         u"000000000000000000000000000000000000000000000000000000000001",
                         dot),
              0.0);
    EXPECT_EQ(StrToFloat(u"1,25", Comma()), 1.25);
    // An exponent at the int64 limit must not break the exponent arithmetic: a tiny value still
    // gives 0, and a large one throws EConvertError.
    EXPECT_EQ(StrToFloat(u"0.0001e-9223372036854775807", dot), 0.0);
    EXPECT_THROW(StrToFloat(u"1000e9223372036854775807", dot), EConvertError);
    for (const char16_t* bad :
         {u"", u"-", u"+", u".", u"-.", u"1e", u"1e+", u" 1", u"1 ", u"1.5", u"abc", u"1e400", u"INF", u"0x10"}) {
        // "1.5" is invalid only under comma settings, so that one case uses them.
        const TFormatSettings& settings = UnicodeString(bad) == u"1.5" ? Comma() : dot;
        EXPECT_THROW(StrToFloat(bad, settings), EConvertError) << UnicodeString(bad);
    }
}

TEST(Conversions, IntegersWithDefault) {
    EXPECT_EQ(StrToIntDef(u"42", 7), 42);
    // 2147483648 is one past the 32-bit range, so the default 7 comes back.
    EXPECT_EQ(StrToIntDef(u"2147483648", 7), 7);
    EXPECT_EQ(StrToInt64Def(u"9223372036854775807", 7), INT64_MAX);
    EXPECT_EQ(StrToInt64Def(u"+", 7), 7);
}

TEST(FormatDateTime, PlainPatterns) {
    const TDateTime moment = EncodeDateTime(2024, 3, 5, 7, 8, 9, 45);
    EXPECT_EQ(FormatDateTime(u"yyyy/mm/dd hh:nn:ss.zzz", moment), u"2024/03/05 07:08:09.045");
    EXPECT_EQ(FormatDateTime(u"yy-m-d h:mm 'at' s", moment), u"24-3-5 7:08 at 9");
    EXPECT_EQ(FormatDateTime(u"yyyy/mm/dd", 0.0), u"1899/12/30");
    // Day 0 is 1899/12/30. For -1.25 the day part is -1 and the quarter day counts forward, which
    // gives 06 hours on the 29th.
    EXPECT_EQ(FormatDateTime(u"yyyy/mm/dd hh", -1.25), u"1899/12/29 06");
    // NaN and values too large for a date both give an empty text.
    EXPECT_EQ(FormatDateTime(u"yyyy", std::nan("")), u"");
    EXPECT_EQ(FormatDateTime(u"yyyy", 1e300), u"");
    // A value 0.6 ms past 23:59:59.999 rounds up to the next whole millisecond, so it shows
    // midnight.
    EXPECT_EQ(FormatDateTime(u"hh:nn:ss", EncodeDateTime(2000, 1, 1, 23, 59, 59, 999) + 0.6 / 86400000), u"00:00:00");
}
