/*
 * Tests TExponential, a decimal number stored as an integer mantissa Value with Decimals digits
 * after the point, plus a power-of-ten Exponent. For example, Value 12345 with 4 decimals and
 * exponent 2 is 1.2345E+02. FromText and doubles are brought to one digit before the point, but
 * the int constructor, assignment and the field setters keep the form given. ExponentWidth 0
 * prints at least two exponent digits and -1 prints no padding. More than 8 decimals throws
 * EProgrammingError. A NullInt mantissa means null, which prints as empty text and converts to
 * NullFloat.
 */
#include "foundation/Exponential.h"
#include "foundation/ProgrammingError.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/NullValues.h"
#include "platform/Exceptions.h"
#include "tests/foundation/DecimalSeparatorScope.h"

using namespace orvik;

namespace {

// Stores the mantissa as given and overwrites the exponent directly, so forms that are not
// normalised, such as 0.5E-12, can be built.
TExponential Exp(unsigned decimals, int32_t mantissa, int32_t exponent, int32_t width = 0) {
    TExponential value(decimals, width, mantissa);
    value.Exponent = exponent;
    return value;
}

}  // namespace

TEST(Exponential, ReadsAndNormalisesTexts) {
    DecimalSeparatorScope dot(u'.');
    struct Case {
        unsigned decimals;
        const char16_t* text;
        bool ok;
        int32_t value, exponent;  // after the call, from 777 and 9
    } cases[] = {
        {4, u"123.45", true, 12345, 2},
        {4, u"12.5E3", true, 12500, 4},
        {4, u"12345", true, 12345, 4},
        {4, u"1.5e-3", true, 15000, -3},
        {4, u"-2.5E+1", true, -25000, 1},
        {4, u"0.5", true, 5000, 0},
        {4, u" 7 ", true, 70000, 0},
        {4, u".5", true, 5000, 0},
        {2, u"1.23456", true, 123, 0},
        {2, u"1.23556", true, 124, 0},
        {2, u"+", true, NullInt, 0},
        {2, u"9.999", true, 1000, 0},
        {4, u"1.5E", false, 777, 9},
        {4, u"1.5E+", false, 777, 9},
        {4, u"", false, 777, 9},
        {4, u"-", false, 777, 9},
        {4, u"1.2.3", false, 777, 9},
        {4, u"1x", false, 777, 9},
        {4, u"1E99999999999", false, 777, 9},
        {4, u"1E-", false, 777, 9},
        {4, u"12.5E2147483647", false, 777, 9},
    };
    // Each case starts from 777 and 9, so a failing read can be seen to leave both fields as they
    // were.
    for (const Case& c : cases) {
        TExponential value = Exp(c.decimals, 777, 9);
        EXPECT_EQ(value.FromText(c.text), c.ok) << UnicodeString(c.text);
        EXPECT_EQ(value.Value, c.value) << UnicodeString(c.text);
        EXPECT_EQ(value.Exponent, c.exponent) << UnicodeString(c.text);
    }
}

// Exponents carry a sign and are padded to two digits unless the width is -1, and larger exponents
// use as many digits as they need. A stored mantissa of 0.5 prints as it is.
TEST(Exponential, TextForm) {
    EXPECT_EQ(Exp(4, 12345, 2).ToText(), u"1.2345E+02");
    EXPECT_EQ(Exp(4, 12345, 2, -1).ToText(), u"1.2345E+2");
    EXPECT_EQ(Exp(4, 12345, -3).ToText(), u"1.2345E-03");
    EXPECT_EQ(Exp(4, 12345, -3, -1).ToText(), u"1.2345E-3");
    EXPECT_EQ(Exp(4, 12345, 123).ToText(), u"1.2345E+123");
    EXPECT_EQ(Exp(0, 5, 5).ToText(), u"5E+05");
    EXPECT_EQ(Exp(0, 5, 5, -1).ToText(), u"5E+5");
    EXPECT_EQ(Exp(1, 5, -12).ToText(), u"0.5E-12");
    EXPECT_EQ(Exp(1, -15, -12, -1).ToText(), u"-1.5E-12");
    EXPECT_EQ(Exp(2, NullInt, 3).ToText(), u"");
    EXPECT_EQ(Exp(2, NullInt, 3).ToDouble(), NullFloat);
    EXPECT_THROW(TExponential(9, 0, 0), orvik::EProgrammingError);
    EXPECT_THROW(TExponential::FromInt(1, 9), orvik::EProgrammingError);
    EXPECT_THROW(TExponential::Parse(u"1", 10, 0), orvik::EProgrammingError);
}

TEST(Exponential, TextRoundTrip) {
    for (const TExponential& value :
         {Exp(4, 12345, 2), Exp(4, -99999, -300), Exp(0, 7, 0), Exp(8, 100000000, 12, -1)}) {
        // The fresh value has the same Decimals and width, so reading its own text must give back
        // the same mantissa and exponent, up to 8 decimals.
        TExponential back(value.Decimals, value.ExponentWidth, 0);
        ASSERT_TRUE(back.FromText(value.ToText()));
        EXPECT_EQ(back.Value, value.Value);
        EXPECT_EQ(back.Exponent, value.Exponent);
    }
}

// 12.5 becomes 1.2500E+01 and -0.00012345 becomes -1.2345E-04. Zero gets exponent 0, and both NaN
// and NullFloat become null with exponent 0. 1.50E+400 is beyond a double and throws, while
// 1.50E-400 becomes 0.0.
TEST(Exponential, DoublesInAndOut) {
    DecimalSeparatorScope comma(u',');  // a point whatever the locale
    TExponential value(4, 0, 12.5);
    EXPECT_EQ(value.Value, 12500);
    EXPECT_EQ(value.Exponent, 1);
    EXPECT_EQ(value.ToDouble(), 12.5);
    value = 0.0;
    EXPECT_EQ(value.Value, 0);
    EXPECT_EQ(value.Exponent, 0);
    value = -0.00012345;
    EXPECT_EQ(value.Value, -12345);
    EXPECT_EQ(value.Exponent, -4);
    EXPECT_EQ(value.ToDouble(), -0.00012345);
    value = NullFloat;
    EXPECT_TRUE(value.IsNull());
    EXPECT_EQ(value.Exponent, 0);
    value = std::nan("");
    EXPECT_TRUE(value.IsNull());
    EXPECT_THROW(Exp(2, 150, 400).ToDouble(), EConvertError);  // beyond a double's range
    EXPECT_EQ(Exp(2, 150, -400).ToDouble(), 0.0);
}

// FromInt keeps 7 as 7.00 with exponent 0 rather than normalising. Assignment keeps the target's
// Decimals and ExponentWidth and truncates the mantissa, so 1.2399 becomes 1.23; GetParts
// truncates the same way, so 1.999 becomes 1.9. SetParts scales 2.5 to 250 at two decimals.
TEST(Exponential, FactoriesPartsAndAssignment) {
    const TExponential seven = TExponential::FromInt(7, 2);
    EXPECT_EQ(seven.Value, 700);
    EXPECT_EQ(seven.Exponent, 0);
    EXPECT_EQ(seven.TypeCode, 0x2202u);
    EXPECT_EQ(TExponential(2, 0, 5).TypeCode, 0x2202u);
    EXPECT_TRUE(TExponential::FromInt(NullInt, 2).IsNull());
    const TExponential parsed = TExponential::Parse(u"12.5E3", 2, -1);
    EXPECT_EQ(parsed.Value, 125);
    EXPECT_EQ(parsed.Exponent, 4);
    EXPECT_EQ(parsed.ExponentWidth, -1);
    EXPECT_TRUE(TExponential::Parse(u"abc", 2, 0).IsNull());
    EXPECT_TRUE(TExponential::Parse(u"  ", 2, 0).IsNull());

    TExponential target(2, -1, 0);
    target = Exp(4, 12399, 3, 0);
    EXPECT_EQ(target.Value, 123);  // truncated into two decimals
    EXPECT_EQ(target.Exponent, 3);
    EXPECT_EQ(target.ExponentWidth, -1);
    EXPECT_EQ(target.Decimals, 2);

    const TFixFloat mantissa = Exp(3, 1234, 5).GetMantissa();
    EXPECT_EQ(mantissa.Value, 1234);
    EXPECT_EQ(mantissa.Decimals, 3);
    EXPECT_EQ(mantissa.TypeCode, 0x2202u);
    target.SetParts(TFixFloat(1, 25), -2);
    EXPECT_EQ(target.Value, 250);
    EXPECT_EQ(target.GetExponent(), -2);
    TFixFloat out(1, 0);
    int32_t exponent = 0;
    Exp(3, 1999, 7).GetParts(out, exponent);
    EXPECT_EQ(out.Value, 19);
    EXPECT_EQ(exponent, 7);
    target.SetExponent(4);
    EXPECT_EQ(target.Exponent, 4);
    // The fixed-point Assign leaves the exponent fields.
    target.Assign(TFixFloat(3, 5));
    EXPECT_EQ(target.Decimals, 3);
    EXPECT_EQ(target.Exponent, 4);
}

// For mantissas of the same sign, the exponent decides first, and for negative ones a larger
// exponent is smaller. Equality compares the stored fields, so zeros or nulls match whatever the
// exponent. An int is compared with the raw Value (5 stands for 0.05 here), but a double with the
// number itself (1.25E+01 equals 12.5).
TEST(Exponential, Comparisons) {
    EXPECT_TRUE(Exp(2, 150, 1) < Exp(2, 150, 2));
    EXPECT_FALSE(Exp(2, 150, 2) < Exp(2, 150, 1));
    EXPECT_TRUE(Exp(2, -150, 2) < Exp(2, -150, 1));
    EXPECT_TRUE(Exp(2, -150, 9) < Exp(2, 100, -9));
    EXPECT_FALSE(Exp(2, 100, -9) < Exp(2, -150, 9));
    EXPECT_TRUE(Exp(2, 120, 3) < Exp(2, 150, 3));
    EXPECT_FALSE(Exp(2, 0, 5) < Exp(2, 0, 7));
    EXPECT_FALSE(Exp(2, 0, 5) < Exp(2, 100, -5));  // a zero mantissa goes by the rules
    EXPECT_TRUE(Exp(2, NullInt, 0) < Exp(2, NullInt, 0));
    EXPECT_FALSE(Exp(2, 1, 0) < Exp(2, NullInt, 0));
    EXPECT_TRUE(Exp(2, 150, 1) == Exp(2, 150, 1));
    EXPECT_FALSE(Exp(2, 150, 1) == Exp(2, 150, 2));
    EXPECT_TRUE(Exp(2, 0, 1) == Exp(2, 0, 2));
    EXPECT_TRUE(Exp(2, NullInt, 1) == Exp(2, NullInt, 2));
    EXPECT_FALSE(Exp(1, 10, 1) == Exp(1, 100, 0));  // the same number in two forms
    EXPECT_TRUE(Exp(2, 5, 0) == 5);
    EXPECT_TRUE(Exp(2, 4, 0) < 5);
    EXPECT_TRUE(Exp(2, 125, 1) == 12.5);
    EXPECT_TRUE(Exp(2, 125, 1) < 13.0);
    EXPECT_FALSE(Exp(2, 125, 1) < 12.5);
    EXPECT_TRUE(Exp(2, NullInt, 0) == NullFloat);
}
