/*
 * Tests for TFixFloat and TBasicNumeric. TFixFloat is a fixed-point number held as an int32 Value
 * scaled by ten to the power Decimals (0 to 8), with NullInt meaning no value. TBasicNumeric holds
 * whole numbers. The cases pin down formatting and parsing text, conversion from ints and doubles,
 * rescaling between decimal counts, comparisons across counts and types, arithmetic and rounding,
 * with null, overflow and the TypeCode tag checked along the way.
 */
#include "foundation/FixFloat.h"
#include "foundation/ProgrammingError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "foundation/NullValues.h"
#include "tests/foundation/DecimalSeparatorScope.h"

using namespace orvik;

namespace {

// Fix builds a value from raw scaled units, so Fix(2, 1234) stands for 12.34.
TFixFloat Fix(unsigned decimals, int32_t value) { return TFixFloat(decimals, value); }

void ExpectFix(const TFixFloat& actual, unsigned decimals, int32_t value) {
    EXPECT_EQ(actual.Decimals, decimals);
    EXPECT_EQ(actual.Value, value);
}

}  // namespace

TEST(FixFloat, ConstructionAndDecimalLimit) {
    const TFixFloat none;
    ExpectFix(none, 0, NullInt);
    EXPECT_EQ(none.TypeCode, 0x202u);
    EXPECT_EQ(TFixFloat(3, 5, 0x1202).TypeCode, 0x1202u);
    // 0.125 at two decimals is 12.5 units, which rounds half away from zero to 13.
    ExpectFix(TFixFloat(2, 0.125), 2, 13);
    ExpectFix(TFixFloat::FromInt(7, 3), 3, 7000);
    // Eight decimals is the largest count. Nine or more throws from the int and double
    // constructors, from FromInt and from Parse.
    EXPECT_THROW(TFixFloat(9, 0), orvik::EProgrammingError);
    EXPECT_THROW(TFixFloat(9, 1.0), orvik::EProgrammingError);
    EXPECT_THROW(TFixFloat::FromInt(1, 12), orvik::EProgrammingError);
    EXPECT_THROW(TFixFloat::Parse(u"1", 9, 0, 0), orvik::EProgrammingError);
    EXPECT_NO_THROW(TFixFloat(8, 0));
    try {
        TFixFloat(10, 0);
    } catch (const orvik::EProgrammingError& error) {
        EXPECT_STRNE(error.what(), "") << "a window shows what went wrong";
    }
}

TEST(FixFloat, FormatText) {
    struct Case {
        unsigned decimals;
        int32_t value;
        int n;
        const char16_t* text;
    } cases[] = {
        {2, 1234, 2, u"12.34"},
        {0, 12, 0, u"12"},
        {1, -5, 0, u"-0"},
        {1, 27, 0, u"2"},
        {3, 999, 2, u"1.00"},
        {3, -999, 2, u"-1.00"},
        {3, -4, 2, u"-0.00"},
        {3, 12345, 2, u"12.35"},
        {3, 12345, 5, u"12.34500"},
        {3, 12345, 20, u"12.3450000000000000"},
        {2, -5, 1, u"-0.1"},
        {0, 12, 2, u"12.00"},
        {2, 199, 0, u"1"},
        {2, -1, 2, u"-0.01"},
        {8, 2147483647, 8, u"21.47483647"},
        {8, -2147483647, 0, u"-21"},
        {2, 2147483647, 1, u"21474836.5"},
        {0, -2147483647, 0, u"-2147483647"},
        {2, 99999, 1, u"1000.0"},
        {2, NullInt, 2, u""},
    };
    // With n = 0 the fraction is cut off without rounding: 2.7 gives 2 and -0.5 gives -0. A
    // positive n rounds half away from zero, so 12.345 to two places is 12.35 and 999.99 to one
    // place is 1000.0. A negative value keeps its minus sign even when every shown digit is zero,
    // and null formats as empty text.
    for (const Case& c : cases)
        EXPECT_EQ(Fix(c.decimals, c.value).FormatText(c.n), c.text) << c.value << "@" << c.decimals << " n=" << c.n;
    EXPECT_EQ(Fix(2, 1234).ToText(), u"12.34");
    EXPECT_EQ(Fix(0, 12).ToText(), u"12");
    EXPECT_EQ(Fix(2, NullInt).ToText(), u"");
}

TEST(FixFloat, FromText) {
    struct Case {
        unsigned decimals;
        const char16_t* text;
        bool ok;
        int32_t value;  // the value after the call, from 777
    } cases[] = {
        {2, u"12.345", true, 1235},
        {2, u"1.2449", true, 124},
        {2, u"-0.005", true, -1},
        {2, u".5", true, 50},
        {2, u"5.", true, 500},
        {2, u"+7", true, 700},
        {2, u"0.995", true, 100},
        {2, u" 3.1 ", true, 310},
        {2, u"  ", true, NullInt},
        {2, u"", true, NullInt},
        {2, u"+", false, 777},
        {2, u"12a", false, 777},
        {2, u"1,5", false, 777},
        {2, u"99999999999", false, 777},
        {2, u"-", false, 777},
        {2, u"21474836.48", false, 777},
        {2, u"21474836.47", true, 2147483647},
        {2, u"-21474836.47", true, -2147483647},
        {0, u"2.7", true, 2},
        {0, u"-2.7", true, -2},
        {8, u"1.123456789", true, 112345679},
        {8, u"21.474836475", false, 777},
        {3, u"-0.0004", true, 0},
        {2, u"1e3", false, 777},
        {0, u"-2147483640", true, NullInt},
        {2, u"-21474836.40", true, NullInt},
    };
    // Each case starts from 777 units, so a failed parse can be seen to leave Value alone. Extra
    // digits round half away from zero (12.345 gives 1235, -0.005 gives -1), but at zero decimals
    // the fraction is dropped (2.7 gives 2). Blank text succeeds as null, and so does text equal
    // to the null value itself, such as -2147483640.
    for (const Case& c : cases) {
        TFixFloat value(c.decimals, 777);
        EXPECT_EQ(value.FromText(c.text), c.ok) << UnicodeString(c.text);
        EXPECT_EQ(value.Value, c.value) << UnicodeString(c.text);
    }
    TFixFloat assigned(2, 0);
    assigned = u"1.5";
    EXPECT_EQ(assigned.Value, 150);
    // Text that does not parse leaves Value at 150.
    assigned.SetText(u"bad");
    EXPECT_EQ(assigned.Value, 150);
}

TEST(FixFloat, FromTextWithLocaleComma) {
    // DecimalSeparatorScope sets the locale's decimal separator to a comma while it lives.
    DecimalSeparatorScope comma(u',');
    TFixFloat value(2, 777);
    EXPECT_FALSE(value.FromText(u"1,5"));  // only "." is read
    EXPECT_TRUE(value.FromText(u"1.5"));
    EXPECT_EQ(value.Value, 150);
}

TEST(FixFloat, TextRoundTripKeepsEveryValue) {
    // The fixed seed gives the same 200 values for each decimal count on every run. The range
    // starts at -2147483647, so INT32_MIN is never drawn.
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> values(-2147483647, 2147483647);
    for (unsigned decimals = 0; decimals <= 8; ++decimals) {
        for (int i = 0; i < 200; ++i) {
            const TFixFloat original(decimals, values(random));
            TFixFloat back(decimals, 0);
            ASSERT_TRUE(back.FromText(original.ToText())) << original.ToText();
            EXPECT_EQ(back.Value, original.Value) << original.ToText();
        }
        // Null formats as empty text, and empty text parses back to null.
        TFixFloat null(decimals, NullInt), back(decimals, 1);
        EXPECT_TRUE(back.FromText(null.ToText()));
        EXPECT_TRUE(back.IsNull());
    }
}

TEST(FixFloat, SetIntSetDoubleAndOverflow) {
    TFixFloat value(2, 0);
    value.SetDouble(0.125);
    EXPECT_EQ(value.Value, 13);
    // Rounding is symmetric: -12.5 units becomes -13.
    value.SetDouble(-0.125);
    EXPECT_EQ(value.Value, -13);
    value.SetDouble(1.005);  // as written, not its binary neighbour 1.00499...
    EXPECT_EQ(value.Value, 101);
    value.SetDouble(NullFloat);
    EXPECT_TRUE(value.IsNull());
    value.SetInt(NullInt);
    EXPECT_TRUE(value.IsNull());
    value.SetInt(-3);
    EXPECT_EQ(value.Value, -300);
    // Out of range, NaN and infinities have no value.
    for (double bad : {21474836.48, -3e9, std::nan(""), HUGE_VAL}) {
        value = bad;
        EXPECT_TRUE(value.IsNull()) << bad;
    }
    // 21474836.47 is the largest value at two decimals, 2147483647 units.
    value = 21474836.47;
    EXPECT_EQ(value.Value, 2147483647);
    // 21474837 at two decimals would need 2147483700 units, past the int32 range, so the value
    // turns null.
    value.SetInt(21474837);
    EXPECT_TRUE(value.IsNull());
}

TEST(FixFloat, PartsAndDouble) {
    // IntegerPart truncates toward zero and FractionPart gives the digits after the point without
    // a sign, so -1.75 splits into -1 and 75. Null gives NullInt and 0.
    EXPECT_EQ(Fix(2, -175).IntegerPart(), -1);
    EXPECT_EQ(Fix(2, -175).FractionPart(), 75);
    EXPECT_EQ(Fix(2, NullInt).IntegerPart(), NullInt);
    EXPECT_EQ(Fix(2, NullInt).FractionPart(), 0);
    EXPECT_EQ(Fix(2, NullInt).ToDouble(), NullFloat);
    EXPECT_EQ(Fix(2, 1234).ToDouble(), 12.34);
    EXPECT_EQ(Fix(2, -175).ToDouble(), -1.75);
    EXPECT_EQ(Fix(8, 12345678).ToDouble(), 0.12345678);
    // Sign gives 1 above zero, 0 at zero and -1 for null.
    EXPECT_EQ(Fix(0, 5).Sign(), 1);
    EXPECT_EQ(Fix(0, 0).Sign(), 0);
    EXPECT_EQ(Fix(0, NullInt).Sign(), -1);
}

TEST(FixFloat, AssignRescaled) {
    TFixFloat two(2, 0, 0x1202);
    // Dropping decimals truncates toward zero: 1.239 becomes 1.23 (123), not 1.24, and -1.239
    // becomes -1.23.
    ExpectFix(two.AssignRescaled(Fix(3, 1239)), 2, 123);
    ExpectFix(two.AssignRescaled(Fix(3, -1239)), 2, -123);
    EXPECT_EQ(two.TypeCode, 0x1202u);  // kept across decimal counts
    TFixFloat three(3, 0);
    // Adding decimals multiplies, so 1.2 at three decimals is 1200 units. A null source stays
    // null.
    ExpectFix(three.AssignRescaled(Fix(1, 12)), 3, 1200);
    ExpectFix(three.AssignRescaled(Fix(1, NullInt)), 3, NullInt);
    ExpectFix(three.AssignRescaled(TFixFloat(3, 5, 0x2202)), 3, 5);
    EXPECT_EQ(three.TypeCode, 0x2202u);  // copied at equal counts
    ExpectFix(three.AssignRescaled(three), 3, 5);
    TFixFloat eight(8, 0);
    ExpectFix(eight.AssignRescaled(Fix(0, 22)), 8, NullInt);  // 22.00000000 does not fit
    TFixFloat target(1, 0);
    // Assign, unlike AssignRescaled, takes the source's Decimals along with its Value and
    // TypeCode.
    target.Assign(TFixFloat(4, 12345, 0x1202));
    ExpectFix(target, 4, 12345);
    EXPECT_EQ(target.TypeCode, 0x1202u);
}

TEST(FixFloat, Comparisons) {
    // Values at different decimal counts are compared as numbers. Fix(0, 10) is 10 and Fix(1, 10)
    // is 1.0, so ten0 beats one1 and equals ten1, which is 10.0.
    const TFixFloat ten0 = Fix(0, 10), one1 = Fix(1, 10), ten1 = Fix(1, 100), null = Fix(2, NullInt);
    EXPECT_TRUE(ten0 > one1);
    EXPECT_FALSE(ten0 <= one1);
    EXPECT_TRUE(ten0 == ten1);
    EXPECT_FALSE(ten0 < ten1);
    EXPECT_FALSE(ten0 > ten1);
    EXPECT_TRUE(ten0 <= ten1 && ten0 >= ten1);
    EXPECT_FALSE(Fix(0, -5) < Fix(1, -50));
    EXPECT_TRUE(Fix(0, -5) >= Fix(1, -50));
    EXPECT_FALSE(Fix(1, -15) == Fix(0, 2));
    EXPECT_TRUE(Fix(2, 101) > Fix(0, 1));  // a remainder decides the tie
    EXPECT_TRUE(Fix(2, -101) < Fix(0, -1));
    EXPECT_TRUE(Fix(8, 2147483647) < Fix(0, 22));
    EXPECT_TRUE(null < null);
    EXPECT_FALSE(null > null);
    EXPECT_TRUE(null == null);
    // Null ranks below every value and equals only another null.
    EXPECT_TRUE(null <= ten0 && !(null >= ten0));
    EXPECT_FALSE(ten0 < null);
    EXPECT_TRUE(ten0 > null && ten0 >= null);
    EXPECT_FALSE(ten0 == null);

    // An int is scaled to the left side's decimals before comparing, so 3 is 300 units at two
    // decimals. NullInt matches only a null value, and a NullFloat on the right makes < false.
    EXPECT_TRUE(Fix(2, 300) == 3);
    EXPECT_FALSE(Fix(2, 301) == 3);
    EXPECT_TRUE(null == NullInt);
    EXPECT_FALSE(Fix(0, 3) == NullInt);
    EXPECT_TRUE(Fix(2, 299) < 3);
    EXPECT_FALSE(Fix(2, 300) < 3);
    EXPECT_TRUE(null < 3);
    EXPECT_FALSE(Fix(2, 0) < NullInt);
    EXPECT_TRUE(Fix(1, 10) == 1.0 + 1e-17);
    EXPECT_FALSE(Fix(1, 10) == 1.001);
    EXPECT_TRUE(null == NullFloat);
    EXPECT_FALSE(Fix(0, 0) == NullFloat);
    EXPECT_TRUE(Fix(1, 10) < 1.01);
    EXPECT_FALSE(Fix(1, 10) < NullFloat);
}

TEST(FixFloat, Arithmetic) {
    const TFixFloat a(1, 15, 0x1202);
    // The result keeps the left side's Decimals but carries the default TypeCode 0x202: 1.5 + 2 is
    // 3.5, or 35 units.
    const TFixFloat sum = a + 2;
    ExpectFix(sum, 1, 35);
    EXPECT_EQ(sum.TypeCode, 0x202u);
    ExpectFix(a - 2, 1, -5);
    ExpectFix(a + 0.25, 1, 18);  // 0.25 scales to 2.5, rounded to 3
    ExpectFix(a - 0.25, 1, 12);
    ExpectFix(Fix(1, NullInt) + 2, 1, NullInt);
    // A null operand returns the left side unchanged, TypeCode included.
    const TFixFloat same = a + NullInt;
    ExpectFix(same, 1, 15);
    EXPECT_EQ(same.TypeCode, 0x1202u);  // a copy of a
    ExpectFix(a - NullFloat, 1, 15);
    TFixFloat b(2, 100);
    b += 1;
    b -= 0.5;
    ExpectFix(b, 2, 150);
    b += NullInt;
    ExpectFix(b, 2, 150);
    ExpectFix(Fix(0, 2147483647) + 1, 0, NullInt);  // leaves the range
    // -1 minus INT32_MIN is 2147483647, the largest Value, so the result is kept rather than
    // turned null.
    ExpectFix(Fix(0, -1) - INT32_MIN, 0, 2147483647);
}

TEST(FixFloat, RoundingToDecimals) {
    // The count given to Round, Truncate and Ceil is in decimals of the number, and the value
    // keeps its own Decimals. Fix(2, 125) is 1.25; rounded to one decimal it is 1.3, still stored
    // as 130 at two decimals. Ceil moves away from zero, so -1.21 gives -1.3.
    ExpectFix(Fix(2, 125).Round(1), 2, 130);
    ExpectFix(Fix(2, -125).Round(1), 2, -130);
    ExpectFix(Fix(2, 124).Round(1), 2, 120);
    ExpectFix(Fix(2, -129).Truncate(1), 2, -120);
    ExpectFix(Fix(2, 121).Ceil(1), 2, 130);
    ExpectFix(Fix(2, -121).Ceil(1), 2, -130);
    ExpectFix(Fix(2, 120).Ceil(1), 2, 120);
    // A negative count rounds to the left of the point: 1234.5 to tens is 1230, stored as 12300
    // units.
    ExpectFix(Fix(1, 12345).Round(-1), 1, 12300);
    ExpectFix(Fix(2, 1250).Round(0), 2, 1300);
    ExpectFix(Fix(2, 123).Round(5), 2, 123);
    ExpectFix(Fix(2, NullInt).Round(1), 2, NullInt);
    // A count of -7 at two decimals throws, as does INT32_MIN. A count at or above Decimals, even
    // INT32_MAX, leaves the value as it is.
    EXPECT_THROW(Fix(2, 1).Round(-7), orvik::EProgrammingError);
    EXPECT_THROW(Fix(2, 1).Ceil(-7), orvik::EProgrammingError);
    EXPECT_THROW(Fix(2, 1).Truncate(INT32_MIN), orvik::EProgrammingError);
    ExpectFix(Fix(2, 125).Round(INT32_MAX), 2, 125);
    EXPECT_EQ(TFixFloat(2, 125, 0x1202).Round(1).TypeCode, 0x1202u);
    ExpectFix(Fix(0, 2147483647).Round(-1), 0, NullInt);  // the carry leaves the range
}

TEST(FixFloat, ParseWithDefault) {
    const TFixFloat fallback(1, 7, 0x1202);
    // Blank or unparsable text yields the fallback itself, TypeCode included. A parsed value takes
    // the fallback's Decimals and TypeCode.
    const TFixFloat blank = TFixFloat::Parse(u"  ", fallback, 0);
    ExpectFix(blank, 1, 7);
    EXPECT_EQ(blank.TypeCode, 0x1202u);
    // The last argument changes the outcome: with 1 the text -1.5 yields the fallback, and with 0
    // it is parsed.
    ExpectFix(TFixFloat::Parse(u"-1.5", fallback, 1), 1, 7);
    const TFixFloat parsed = TFixFloat::Parse(u"-1.5", fallback, 0);
    ExpectFix(parsed, 1, -15);
    EXPECT_EQ(parsed.TypeCode, 0x1202u);
    ExpectFix(TFixFloat::Parse(u"x", fallback, 0), 1, 7);
    // The overload taking a decimal count and a default parses 2.25 at one decimal, rounding half
    // away from zero to 2.3 (23).
    ExpectFix(TFixFloat::Parse(u"2.25", 1, NullInt, 1), 1, 23);
    ExpectFix(TFixFloat::Parse(u"", 3, NullInt, 0), 3, NullInt);
}

TEST(BasicNumeric, IntegerText) {
    // TBasicNumeric reads whole numbers only. Unlike TFixFloat, a failed parse sets the value to
    // null instead of keeping the old one. Comparisons look only at Value, so (9, 3) equals a
    // number holding 3.
    TBasicNumeric number(1, 5);
    EXPECT_TRUE(number.SetText(u" 42 "));
    EXPECT_EQ(number.Value, 42);
    EXPECT_FALSE(number.FromText(u"4.2"));
    EXPECT_TRUE(number.IsNull());
    EXPECT_TRUE(number.FromText(u""));
    EXPECT_TRUE(number.IsNull());
    EXPECT_EQ(number.ToText(), u"");
    number.Value = 3;
    EXPECT_TRUE(TBasicNumeric(1, 2) < number);
    EXPECT_TRUE(TBasicNumeric(9, 3) == number);
    number.SetNull();
    EXPECT_TRUE(number.IsNull());
}
