/*
 * Exercises the rounding helpers. RoundTo rounds to a count of decimals: mode 0 is nearest, 1 is
 * floor, 2 is ceil, and any other mode is nearest. RoundPrecision rounds to a significant-digit
 * code. The text forms write either the locale separator or, in the Dot variants, always a point.
 * The fixture pins the separator to a dot, so expected strings do not depend on the host locale.
 */
#include "foundation/NumberRounding.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "foundation/NullValues.h"
#include "platform/Exceptions.h"
#include "tests/foundation/DecimalSeparatorScope.h"

using namespace orvik;

class NumberRoundingTest : public ::testing::Test {
protected:
    // Holds the separator at a point for the fixture's lifetime; DotTextsWithCommaSeparator nests
    // a comma scope inside it.
    DecimalSeparatorScope dot_{u'.'};
};

TEST_F(NumberRoundingTest, RoundToModesAtHalves) {
    // Nearest sends halves away from zero (2.5 to 3, -2.5 to -3), while floor and ceil follow the
    // number line (-2.5 floors to -3 and ceils to -2). A negative count rounds left of the point:
    // 1234 at -2 is 1200 for nearest and 1300 for ceil.
    struct Case {
        double value;
        int decimals;
        double nearest, floor, ceil;
    } cases[] = {
        {2.5, 0, 3, 2, 3},
        {-2.5, 0, -3, -3, -2},
        {1.25, 1, 1.3, 1.2, 1.3},
        {-1.25, 1, -1.3, -1.3, -1.2},
        {1.005, 2, 1.01, 1.0, 1.01},  // decimal inputs round as written
        {0.285, 2, 0.29, 0.28, 0.29},
        {-0.285, 2, -0.29, -0.29, -0.28},
        {1234.0, -2, 1200, 1200, 1300},
        {-1250.0, -2, -1300, -1300, -1200},
        {0.3, 1, 0.3, 0.3, 0.3},  // no drift from 0.3 x 10
        {0.0001, 2, 0, 0, 0.01},
        {-0.0001, 2, 0, -0.01, 0},
        {0.0, 3, 0, 0, 0},
        {99.995, 2, 100.0, 99.99, 100.0},
        {1.23e11, -10, 1.2e11, 1.2e11, 1.3e11},
        {5.0, -1, 10, 0, 10},
    };
    // Each case is checked both through the mode argument and through the dedicated wrappers,
    // which must agree.
    for (const Case& c : cases) {
        EXPECT_EQ(RoundTo(c.value, c.decimals, 0), c.nearest) << c.value << " @" << c.decimals;
        EXPECT_EQ(RoundTo(c.value, c.decimals, 7), c.nearest) << "any other mode is nearest";
        EXPECT_EQ(RoundTo(c.value, c.decimals, 1), c.floor) << c.value << " @" << c.decimals;
        EXPECT_EQ(RoundTo(c.value, c.decimals, 2), c.ceil) << c.value << " @" << c.decimals;
        EXPECT_EQ(RoundToNearest(c.value, c.decimals), c.nearest);
        EXPECT_EQ(RoundToFloor(c.value, c.decimals), c.floor);
        EXPECT_EQ(RoundToCeil(c.value, c.decimals), c.ceil);
    }
    // At nine decimals the tenth digit decides: 4 leaves ...890, and 5 lifts it to ...891.
    EXPECT_EQ(RoundTo(1.2345678904, 9, 0), 1.234567890);
    EXPECT_EQ(RoundTo(1.2345678905, 9, 0), 1.234567891);
    EXPECT_EQ(RoundTo(0.5, -400, 2), HUGE_VAL);  // 10^400 is no double
    // At 400 decimals 0.5 comes back unchanged, not as infinity or zero.
    EXPECT_EQ(RoundTo(0.5, 400, 2), 0.5);
    // The extreme counts of the int range.
    EXPECT_EQ(RoundTo(1.5, INT_MAX, 0), 1.5);
    // With INT_MIN decimals, ceil of a positive value reaches +infinity and floor of a negative
    // one reaches -infinity, while nearest of 5.0 gives 0.
    EXPECT_EQ(RoundTo(5.0, INT_MIN, 2), HUGE_VAL);
    EXPECT_EQ(RoundTo(-5.0, INT_MIN, 1), -HUGE_VAL);
    EXPECT_EQ(RoundTo(5.0, INT_MIN, 0), 0.0);
    // Nearest of -0.4 must give +0.0. The sign bit is checked because EXPECT_EQ treats -0.0 and
    // 0.0 as equal.
    EXPECT_FALSE(std::signbit(RoundTo(-0.4, 0, 0)));
}

TEST_F(NumberRoundingTest, MarkersAndSpecialValuesStay) {
    // In all three modes NullFloat passes the numeric functions unchanged and becomes an empty
    // string in every text function.
    for (int mode : {0, 1, 2}) {
        EXPECT_EQ(RoundTo(NullFloat, 0, mode), NullFloat);
        EXPECT_EQ(RoundPrecision(NullFloat, 8, mode), NullFloat);
        EXPECT_EQ(RoundToText(NullFloat, 2, mode), u"");
        EXPECT_EQ(FormatPrecision(NullFloat, 3, mode), u"");
        EXPECT_EQ(RoundToDotText(NullFloat, 2, mode), u"");
    }
    EXPECT_TRUE(std::isnan(RoundTo(std::nan(""), 2, 0)));
    EXPECT_EQ(RoundTo(-HUGE_VAL, 2, 0), -HUGE_VAL);
    EXPECT_EQ(FloatToDotText(NullFloat, 2, true), u"");
    EXPECT_EQ(FloatToExpDotText(NullFloat, 2), u"");
}

// The code chooses significant digits. Codes 1 to 6 keep that many (3 gives 3.14, 5 gives 1.2346),
// 7 keeps one (12345 to 10000) and 8 keeps two (12345 to 12000). Codes 0 and 11 leave these values
// as they are.
TEST_F(NumberRoundingTest, RoundPrecision) {
    struct Case {
        double value;
        int code, mode;
        double expected;
    } cases[] = {
        {0.0, 7, 0, 0.0},         {5.0, 11, 0, 5.0},          {5.5, 0, 0, 5.5},
        {2.5, 1, 0, 3.0},         {2.5, 1, 1, 2.0},           {-2.5, 1, 2, -2.0},
        {3.14159, 3, 0, 3.14},    {3.14159, 6, 0, 3.14159},   {1.23455, 5, 0, 1.2346},
        {12345.0, 7, 0, 10000.0}, {12345.0, 8, 0, 12000.0},   {0.012345, 8, 0, 0.012},
        {12345.0, 7, 2, 20000.0}, {-12345.0, 8, 1, -13000.0}, {999.9999999999999, 7, 0, 1000.0},
        {1000.0, 10, 0, 1000.0},  {0.00015, 7, 0, 0.0002},    {-0.00015, 7, 0, -0.0002},
    };
    // 999.9999999999999 at one digit carries into a new leading digit and gives 1000.
    for (const Case& c : cases)
        EXPECT_EQ(RoundPrecision(c.value, c.code, c.mode), c.expected) << c.value << " code " << c.code;
    EXPECT_EQ(RoundPrecisionNearest(2.5, 1), 3.0);
    EXPECT_EQ(RoundPrecisionFloor(12345.0, 8), 12000.0);
    EXPECT_EQ(RoundPrecisionCeil(12345.0, 8), 13000.0);
}

TEST_F(NumberRoundingTest, Texts) {
    // RoundToText keeps the requested decimals as trailing zeros, so 2.0 at 2 gives 2.00.
    EXPECT_EQ(RoundToText(1.25, 1, 0), u"1.3");
    EXPECT_EQ(RoundToText(1.25, 1, 1), u"1.2");
    EXPECT_EQ(RoundToText(-1.25, 1, 2), u"-1.2");
    EXPECT_EQ(RoundToText(1234.0, -2, 0), u"1200");
    EXPECT_EQ(RoundToText(2.0, 2, 0), u"2.00");
    struct Case {
        double value;
        int code;
        const char16_t* text;
    } cases[] = {
        {12345.0, 9, u"12300"}, {123456.0, 9, u"1E+5"},  {0.012345, 8, u"0.012"}, {3.14159, 3, u"3.14"},
        {2.0, 8, u"2.0"},       {0.5, 7, u"0.5"},        {99.96, 9, u"100"},      {0.000012345, 7, u"0.00001"},
        {1.5, 12, u"1.5"},      {-42.42, 10, u"-42.42"}, {7.0, 1, u"7"},
    };
    // FormatPrecision writes only kept digits: under code 9, 12345 gives 12300 but 123456 gives
    // 1E+5, and 7.0 at code 1 gives 7 with no point.
    for (const Case& c : cases) EXPECT_EQ(FormatPrecision(c.value, c.code, 0), c.text) << c.value << " code " << c.code;
    // The text variants trim spaces and round the digits as written, so 1.005 gives 1.01.
    // Unparsable text gives an empty string, but a lone sign or point throws EConvertError.
    EXPECT_EQ(RoundDecimalText(u" 1.005 ", 2, 0), u"1.01");
    EXPECT_EQ(RoundDecimalText(u"abc", 2, 0), u"");
    EXPECT_EQ(RoundDecimalText(u"-2.5", 0, 2), u"-2");
    EXPECT_EQ(FormatPrecisionText(u"12345", 8, 0), u"12000");
    EXPECT_EQ(FormatPrecisionText(u"x", 8, 0), u"");
    EXPECT_THROW(RoundDecimalText(u"-", 2, 0), EConvertError);
    EXPECT_THROW(FormatPrecisionText(u".", 2, 0), EConvertError);
}

TEST_F(NumberRoundingTest, DotTextsWithCommaSeparator) {
    // Under a comma, the plain functions read and write commas while the Dot variants always write
    // a point. FloatToDotText's flag drops trailing zeros (2.5 against 2.500).
    DecimalSeparatorScope comma(u',');
    EXPECT_EQ(RoundToText(1.25, 1, 0), u"1,3");
    EXPECT_EQ(RoundToDotText(1.25, 1, 0), u"1.3");
    EXPECT_EQ(FloatToDotText(2.5, 3, true), u"2.5");
    EXPECT_EQ(FloatToDotText(2.5, 3, false), u"2.500");
    EXPECT_EQ(FormatPrecisionDotText(3.14159, 3, 0), u"3.14");
    EXPECT_EQ(FloatToExpDotText(150000.0, 2), u"1.50E+05");
    EXPECT_EQ(RoundDecimalText(u"1,25", 1, 0), u"1,3");
    EXPECT_EQ(TruncateDecimalText(u"3,14159", 2), u"3,14");
}

TEST_F(NumberRoundingTest, TruncateDecimalText) {
    // Digits are cut, never rounded (-3.999 at 1 is -3.9), and short fractions are padded (3.1 at
    // 4 is 3.1000). Counts above nine give nine decimals, even INT_MAX. At 0 the point goes but
    // the sign stays (-0.5 gives -0). Integer text gets no point. Letters, an exponent or empty
    // text give an empty string.
    struct Case {
        const char16_t* text;
        int decimals;
        const char16_t* result;
    } cases[] = {
        {u"3.14159", 2, u"3.14"},
        {u"3.1", 4, u"3.1000"},
        {u" 3.1 ", 12, u"3.100000000"},
        {u"42", 3, u"42"},
        {u"4a", 3, u""},
        {u"3.1x", 2, u""},
        {u"-3.999", 1, u"-3.9"},
        {u".5", 3, u".500"},
        {u"3.14159", 0, u"3"},
        {u"-0.5", 0, u"-0"},
        {u".5", -1, u"0"},
        {u"1.5e3", 2, u""},
        {u"", 2, u""},
        {u" -7 ", 0, u"-7"},
        {u"3.1", INT_MAX, u"3.100000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TruncateDecimalText(c.text, c.decimals), c.result) << UnicodeString(c.text) << " " << c.decimals;
}
