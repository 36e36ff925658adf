/*
 * Tests TMeter and TDepth. TMeter is a fixed-point length with five decimals whose Value is the
 * metre count times 100000. TDepth carries its own type code and prints only two decimals. The
 * cases cover construction from doubles, text and millimetres, and arithmetic in which a null
 * right operand changes nothing. They also cover results that leave the int32 range and turn null,
 * Assign's decimals check, Parse's defaults and the middle of two depths.
 */
#include "foundation/Meter.h"
#include "foundation/ProgrammingError.h"

#include <gtest/gtest.h>

#include "foundation/NullValues.h"

using namespace orvik;

TEST(Meter, ConstructionAndMillimetres) {
    const TMeter none;
    EXPECT_TRUE(none.IsNull());
    EXPECT_EQ(none.Decimals, 5);
    EXPECT_EQ(none.TypeCode, 0x1202u);
    // 1.5 m times 100000 gives 150000.
    EXPECT_EQ(TMeter(1.5).Value, 150000);
    EXPECT_EQ(TMeter(1.000005).Value, 100001);  // half away from zero, as written
    // 123456 raw is 1234.56 mm, and the fraction is dropped toward zero for either sign.
    EXPECT_EQ(TMeter(123456).ToMillimetres(), 1234);
    EXPECT_EQ(TMeter(-123456).ToMillimetres(), -1234);
    EXPECT_EQ(none.ToMillimetres(), NullInt);
    TMeter length;
    length.SetMillimetres(1234);
    EXPECT_EQ(length.Value, 123400);
    length.SetMillimetres(NullInt);
    EXPECT_TRUE(length.IsNull());
    // 21474837 mm is 2147483700 raw, past the int32 maximum 2147483647.
    length.SetMillimetres(21474837);  // beyond the range of five decimals
    EXPECT_TRUE(length.IsNull());
    // Text is rounded to five decimals: 12.345678 becomes 1234568.
    length = u"12.345678";
    EXPECT_EQ(length.Value, 1234568);
    EXPECT_EQ(length.ToText(), u"12.34568");
    length = 2.5;
    EXPECT_EQ(length.Value, 250000);
}

TEST(Meter, ArithmeticAndDistance) {
    const TMeter a(1.5), none;
    EXPECT_EQ((a + 2).Value, 350000);
    EXPECT_EQ((a - 2).Value, -50000);
    // 0.000015 m is 1.5 raw units, rounded to 2.
    EXPECT_EQ((a + 0.000015).Value, 150002);
    EXPECT_EQ((a - TMeter(0.5)).Value, 100000);
    EXPECT_EQ((a + TMeter(0.5)).TypeCode, 0x1202u);
    EXPECT_TRUE((none + 2).IsNull());
    EXPECT_TRUE((none + a).IsNull());
    // A null on the right leaves the left value, while a null on the left makes the result null.
    EXPECT_EQ((a + none).Value, 150000);
    EXPECT_EQ((a + NullInt).Value, 150000);
    EXPECT_EQ((a - NullFloat).Value, 150000);
    TMeter b(1.0);
    b += 1;
    b -= 0.25;
    EXPECT_EQ(b.Value, 175000);
    b += NullInt;
    EXPECT_EQ(b.Value, 175000);
    // 21474 m is 2147400000 raw, and adding 100000 passes 2147483647.
    EXPECT_TRUE((TMeter(21474.0) + 1).IsNull());  // leaves the range
    // Distance is the second argument minus the first.
    EXPECT_EQ(TMeter::Distance(TMeter(10.0), TMeter(12.5)).Value, 250000);
    EXPECT_EQ(TMeter::Distance(TMeter(12.5), TMeter(10.0)).Value, -250000);
    EXPECT_TRUE(TMeter::Distance(none, TMeter(1.0)).IsNull());
    EXPECT_TRUE(TMeter::Distance(TMeter(1.0), TDepth()).IsNull());
}

TEST(Meter, EqualityOrderingAndAssign) {
    EXPECT_TRUE(TMeter(1.5) == TMeter(150000));
    EXPECT_TRUE(TMeter(1.5) != TMeter(1.6));
    EXPECT_TRUE(TMeter() == TMeter());
    EXPECT_TRUE(TMeter(1.5) < TMeter(1.6));
    EXPECT_TRUE(TMeter(1.5) < 2);
    // A null meter sorts before a negative value.
    EXPECT_TRUE(TMeter() < TMeter(-5.0));
    TMeter target(1.0);
    // Assign refuses a value with two decimals and leaves the target unchanged.
    EXPECT_THROW(target.Assign(TFixFloat(2, 5)), orvik::EProgrammingError);
    EXPECT_EQ(target.Value, 100000);
    // A value with five decimals is taken together with its type code, here the one TDepth
    // carries.
    target.Assign(TMeter(7, 0x11202));
    EXPECT_EQ(target.Value, 7);
    EXPECT_EQ(target.TypeCode, 0x11202u);
    TDepth depth(1.0);
    EXPECT_THROW(depth.Assign(TFixFloat(2, 5)), orvik::EProgrammingError);
    depth.Assign(TFixFloat(5, 42));
    EXPECT_EQ(depth.Value, 42);
}

TEST(Meter, Parse) {
    EXPECT_EQ(TMeter::Parse(u"1.5", NullInt, 0).Value, 150000);
    EXPECT_TRUE(TMeter::Parse(u"x", NullInt, 0).IsNull());
    // With a third argument of 1, the negative text yields the default 7.
    EXPECT_EQ(TMeter::Parse(u"-1.5", 7, 1).Value, 7);
    // Empty text yields the default whole, type code included.
    const TMeter parsed = TMeter::Parse(u"", TMeter(3, 0x11202), 0);
    EXPECT_EQ(parsed.Value, 3);
    EXPECT_EQ(parsed.TypeCode, 0x11202u);
    const TDepth depth = TDepth::Parse(u"2.5", NullInt, 0);
    EXPECT_EQ(depth.Value, 250000);
    EXPECT_EQ(depth.TypeCode, 0x11202u);
    EXPECT_EQ(TDepth::Parse(u"-2", TDepth(9), 1).Value, 9);
}

TEST(Depth, TextForm) {
    struct Case {
        int32_t value;
        const char16_t* text;
    } cases[] = {
        {1234567, u"12.34"}, {100000, u"1.00"}, {-50000, u"-0.50"},          {-1, u"-0.00"},
        {999999, u"9.99"},   {5000, u"0.05"},   {-2147483647, u"-21474.83"}, {NullInt, u""},
    };
    // ToText truncates to two decimals rather than rounding, as 1234567 giving 12.34 shows, and
    // keeps the sign of -1.
    for (const Case& c : cases) EXPECT_EQ(TDepth(c.value).ToText(), c.text) << c.value;
    const TDepth fromText(UnicodeString(u"12.345678"));
    EXPECT_EQ(fromText.Value, 1234568);
    EXPECT_EQ(fromText.ToText(), u"12.34");
    const TDepth bad(UnicodeString(u"abc"));
    EXPECT_TRUE(bad.IsNull());
    EXPECT_EQ(bad.ToText(), u"");
    EXPECT_EQ(TDepth(UnicodeString(u"")).TypeCode, 0x11202u);
}

TEST(Depth, ArithmeticMiddleAndFromMetres) {
    const TDepth ten(10.0), none;
    const TDepth sum = ten + TMeter(0.5);
    EXPECT_EQ(sum.Value, 1050000);
    EXPECT_EQ(sum.TypeCode, 0x11202u);
    EXPECT_EQ((ten - TDepth(2.0)).Value, 800000);
    EXPECT_EQ((ten + 1).Value, 1100000);
    EXPECT_EQ((ten - 0.5).TypeCode, 0x11202u);
    EXPECT_TRUE((none + 1).IsNull());
    EXPECT_EQ((ten + none).Value, 1000000);
    // The raw values 1000000 and 1100001 average 1050000.5, and the half is dropped.
    EXPECT_EQ(TDepth::Middle(ten, TDepth(11.00001)).Value, 1050000);
    // -1.5 becomes -1, so the half goes toward zero.
    EXPECT_EQ(TDepth::Middle(TDepth(-1), TDepth(-2)).Value, -1);
    EXPECT_TRUE(TDepth::Middle(none, ten).IsNull());
    // The two raw values sum to 4294967292, beyond the int32 range, yet the middle comes out
    // exact.
    EXPECT_EQ(TDepth::Middle(TDepth(2147483647), TDepth(2147483645)).Value, 2147483646);
    EXPECT_EQ(TDepth::FromMetres(3).Value, 300000);
    EXPECT_EQ(TDepth::FromMetres(3).ToText(), u"3.00");
    EXPECT_TRUE(TDepth::FromMetres(NullInt).IsNull());
    TDepth depth;
    depth = 1.25;
    EXPECT_EQ(depth.Value, 125000);
    EXPECT_TRUE(TDepth(1.0) == TDepth(100000));
    EXPECT_TRUE(TDepth(1.0) != TDepth(1.00001));
}
