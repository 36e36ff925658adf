/*
 * Tests ValueText's conversions between values and text. It covers validators that decide whether
 * text can be an integer, decimal, float, bool or letters; formatting of numbers, bools and dates
 * to text; and parsing text back with a default. Null markers (NullInt, NullInt64, NullFloat and a
 * zero date) format as empty text. The fixture makes '.' the decimal separator for every test, and
 * tests that need ',' or another separator nest a DecimalSeparatorScope of their own.
 */
#include "foundation/ValueText.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/NullValues.h"
#include "platform/Exceptions.h"
#include "tests/foundation/DecimalSeparatorScope.h"

using namespace orvik;

namespace {

// One validator input with its expected verdict, shared by the table-driven loops.
struct TextCase {
    const char16_t* text;
    bool expected;
};

}  // namespace

class ValueTextTest : public ::testing::Test {
protected:
    // Set for every test so results do not depend on the machine's locale.
    DecimalSeparatorScope dot_{u'.'};
};

TEST_F(ValueTextTest, IntegerAndDecimalValidators) {
    // IsIntegerText accepts a lone "+" but not a lone "-", allows no blanks, and refuses empty
    // text and a sign after digits.
    for (const TextCase& c : std::initializer_list<TextCase>{
             {u"", false}, {u"-", false}, {u"1-2", false}, {u"+", true}, {u"-12", true}, {u" 12", false}}) {
        EXPECT_EQ(IsIntegerText(c.text), c.expected) << UnicodeString(c.text);
    }
    // One separator at most, with digits on either side or neither; a lone "." is refused, "+." is
    // accepted and "-." is refused.
    for (const TextCase& c : std::initializer_list<TextCase>{{u".5", true},
                                                             {u"5.", true},
                                                             {u"+.", true},
                                                             {u"-.", false},
                                                             {u"1.2.3", false},
                                                             {u".", false},
                                                             {u"1,5", false},
                                                             {u"", false}}) {
        EXPECT_EQ(IsDecimalText(c.text), c.expected) << UnicodeString(c.text);
    }
    // IsIntText trims blanks first, so " 12 " passes while blank-only text fails like empty text.
    for (const TextCase& c : std::initializer_list<TextCase>{{u" 12 ", true}, {u"", false}, {u"  ", false}}) {
        EXPECT_EQ(IsIntText(c.text, 0), c.expected) << UnicodeString(c.text);
    }
    // With 1 as the second argument a minus sign is refused and a plus sign is still accepted.
    EXPECT_FALSE(IsIntText(u"-3", 1));
    EXPECT_TRUE(IsIntText(u"+3", 1));
}

TEST_F(ValueTextTest, DecimalValidatorWithCommaSeparator) {
    // Under ',' the comma is the only separator: "1,5" passes, while "1,5.2" fails because '.' is
    // then an ordinary character.
    DecimalSeparatorScope comma(u',');
    EXPECT_TRUE(IsDecimalText(u"1,5"));
    EXPECT_TRUE(IsDecimalText(u","));
    EXPECT_FALSE(IsDecimalText(u"1,5.2"));
    EXPECT_TRUE(IsFloatText(u"1,5e3", 0));
}

TEST_F(ValueTextTest, BoolAndAlphaValidators) {
    // IsBoolText trims blanks; "1" passes only when the second argument is true, and words other
    // than true or false, or longer ones like "falsey", never pass.
    EXPECT_TRUE(IsBoolText(u" TRUE ", false));
    EXPECT_FALSE(IsBoolText(u"1", false));
    EXPECT_TRUE(IsBoolText(u" 1 ", true));
    EXPECT_FALSE(IsBoolText(u"yes", true));
    EXPECT_FALSE(IsBoolText(u"falsey", true));
    // Empty text passes all three letter validators, since there is no character to reject.
    EXPECT_TRUE(IsAlphaText(u"") && IsAlphaNumText(u"") && IsAlphaNumTextEx(u"", u"_"));
    EXPECT_TRUE(IsAlphaText(u"abcXYZ"));
    EXPECT_FALSE(IsAlphaText(u"ab1"));
    EXPECT_FALSE(IsAlphaText(u"\u00e9"));  // only ASCII letters count
    EXPECT_TRUE(IsAlphaNumText(u"ab12"));
    EXPECT_TRUE(IsAlphaNumTextEx(u"a_b", u"_"));
    // The second argument lists extra allowed characters; with an empty list a space is refused.
    EXPECT_FALSE(IsAlphaNumTextEx(u"a b", u""));
}

TEST_F(ValueTextTest, FloatingPointForm) {
    // An exponent needs a digit after "e" and at most one sign; only one "e" is allowed, and no
    // separator may follow it.
    for (const TextCase& c : std::initializer_list<TextCase>{
             {u"1e5", true},      {u"1.5E-3", true}, {u"0.5e3", true}, {u"-.5e3", true}, {u"1.e3", true},
             {u" 1.5 ", true},    {u"-", true},      {u".", true},     {u"+.", true},    {u"1e", false},
             {u"1e+", false},     {u"e5", false},    {u".e5", false},  {u"-.e5", false}, {u".5e3", false},
             {u"1.5e3.2", false}, {u"1e5e5", false}, {u"abc", false},  {u"12a", false},  {u"", false},
             {u"1..2", false},    {u"1e5.", false},  {u"1ex", false}}) {
        EXPECT_EQ(IsFloatTextEx(c.text, 0, false), c.expected) << UnicodeString(c.text);
    }
    EXPECT_FALSE(IsFloatText(u"-1", 1));
    EXPECT_TRUE(IsFloatText(u"+1", 1));
    // IsExponentText is true only when an exponent part is present, so plain decimals and a lone
    // sign give false.
    EXPECT_FALSE(IsExponentText(u"1.5"));
    EXPECT_FALSE(IsExponentText(u"-"));
    EXPECT_TRUE(IsExponentText(u"1.5e3"));
}

// Null markers format as empty text, while real extremes such as INT32_MIN and INT64_MAX print in
// full.
TEST_F(ValueTextTest, IntegersAndBoolsToText) {
    EXPECT_EQ(IntToText(NullInt), u"");
    EXPECT_EQ(IntToText(-5), u"-5");
    EXPECT_EQ(IntToText(INT32_MIN), u"-2147483648");
    EXPECT_EQ(Int64ToText(NullInt64), u"");
    EXPECT_EQ(Int64ToText(INT64_MAX), u"9223372036854775807");
    EXPECT_EQ(BoolToText(true) + BoolToText(false), u"truefalse");
    EXPECT_EQ(BoolToDigitText(true) + BoolToDigitText(false), u"10");
    // The pattern "000" pads 7 to three digits, and "0.0" rounds 0.25 up to 0.3.
    EXPECT_EQ(FormatIntText(u"000", 7), u"007");
    EXPECT_EQ(FormatIntText(u"000", NullInt), u"");
    EXPECT_EQ(FormatInt64Text(u"0", NullInt64), u"");
    EXPECT_EQ(FormatInt64Text(u"0.0", 12), u"12.0");
    EXPECT_EQ(FormatFloatText(u"0.0", NullFloat), u"");
    EXPECT_EQ(FormatFloatText(u"0.0", 0.25), u"0.3");
    // A TDateTime of 0.0 is the empty date, so no year is printed.
    const TDateTime none = 0.0;
    EXPECT_EQ(FormatDateTimeText(u"yyyy", none), u"");
    EXPECT_EQ(FormatDateTimeText(u"yyyy-mm-dd", EncodeDateTime(2001, 2, 3)), u"2001-02-03");
}

// Decimals -1 prints the shortest form up to 8 decimals, so 1/3 gives eight 3s and a request for
// 12 is held to 8. Halves round away from zero (2.5 to 3, -2.5 to -3). 100000 switches to exponent
// form; the form is chosen before rounding, so 99999.999999999 stays fixed and prints 100000.
// Given decimals, the exponent gets two digits (1.50E+05); with -1 it gets as few as needed (E+5).
TEST_F(ValueTextTest, FloatToTextFixedAndExponentForms) {
    struct Case {
        double value;
        int decimals;
        const char16_t* text;
    } cases[] = {
        {0.0, -1, u"0"},
        {1e-17, 2, u"0.00"},
        {0.1, -1, u"0.1"},
        {1.0 / 3, -1, u"0.33333333"},
        {2.0, -1, u"2"},
        {123.456, 2, u"123.46"},
        {2.5, 0, u"3"},
        {-2.5, 0, u"-3"},
        {1.0, 12, u"1.00000000"},
        {99999.5, -1, u"99999.5"},
        {100000.0, -1, u"1.0E+5"},
        {1e-6, -1, u"1.0E-6"},
        {1.5e-7, -1, u"1.5E-7"},
        {150000.0, 2, u"1.50E+05"},
        {150000.0, 0, u"2E+5"},
        {-1000000.0, -1, u"-1.0E+6"},
        {123456.789, -1, u"1.23456789E+5"},
        {-0.25, -1, u"-0.25"},
        {1.1e-6, -1, u"0.0000011"},
        {99999.999999999, -1, u"100000"},
    };
    for (const Case& c : cases) EXPECT_EQ(FloatToText(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
    // NullFloat gives empty text whatever the decimals.
    for (int decimals : {-1, 0, 3}) {
        EXPECT_EQ(FloatToText(NullFloat, decimals), u"");
        EXPECT_EQ(FloatToExpText(NullFloat, decimals), u"");
    }
    // Zero prints without an exponent; 12.5 with one decimal becomes 1.25E+01, and the tie rounds
    // up to 1.3E+01.
    EXPECT_EQ(FloatToExpText(0.0, 3), u"0");
    EXPECT_EQ(FloatToExpText(-1000000.0, -1), u"-1.0E+6");
    EXPECT_EQ(FloatToExpText(12.5, 1), u"1.3E+01");
}

// The comma replaces '.' in both fixed and exponent forms, and a whole value such as 2.0 prints
// with no separator at all.
TEST_F(ValueTextTest, FloatToTextUsesTheDecimalSeparator) {
    DecimalSeparatorScope comma(u',');
    EXPECT_EQ(FloatToText(2.5, 2), u"2,50");
    EXPECT_EQ(FloatToText(2.0, -1), u"2");
    EXPECT_EQ(FloatToText(100000.0, -1), u"1,0E+5");
    EXPECT_EQ(FloatToTextTrim(2.5, 3, true), u"2,5");
    DecimalSeparatorScope other(u'\u066b');
    EXPECT_EQ(FloatToText(100.0, -1), u"100\u066b");  // only "." and "," go with the zeros
}

// With trimming, trailing zeros and a bare separator go; in exponent form only the mantissa is
// trimmed and the two-digit exponent stays, so 100000 with 3 decimals gives 1E+05.
TEST_F(ValueTextTest, FloatToTextTrim) {
    EXPECT_EQ(FloatToTextTrim(120.0, 0, true), u"120");
    EXPECT_EQ(FloatToTextTrim(2.5, 3, true), u"2.5");
    EXPECT_EQ(FloatToTextTrim(2.0, 2, true), u"2");
    EXPECT_EQ(FloatToTextTrim(2.5, 3, false), u"2.500");
    EXPECT_EQ(FloatToTextTrim(2.5, -1, true), u"2.5");
    EXPECT_EQ(FloatToTextTrim(150000.0, 2, true), u"1.5E+05");
    EXPECT_EQ(FloatToTextTrim(100000.0, 3, true), u"1E+05");
    EXPECT_EQ(FloatToTextTrim(NullFloat, 2, true), u"");
}

// By these cases TextToBool is false only for "False", "0" and empty text, so " false" with a
// blank and "no" count as true. TextToBoolDef trims, reads "False" and "1", and returns the
// default for words it does not know.
TEST_F(ValueTextTest, TextToBool) {
    EXPECT_TRUE(TextToBool(u" false"));
    EXPECT_FALSE(TextToBool(u"False"));
    EXPECT_FALSE(TextToBool(u""));
    EXPECT_FALSE(TextToBool(u"0"));
    EXPECT_TRUE(TextToBool(u"no"));
    EXPECT_FALSE(TextToBoolDef(u" False ", true));
    EXPECT_TRUE(TextToBoolDef(u"yes", true));
    EXPECT_TRUE(TextToBoolDef(u"falsey", true));
    EXPECT_TRUE(TextToBoolDef(u" 1 ", false));
    EXPECT_FALSE(TextToBoolDef(u"", false));
}

// Decimals, values past 32 bits and a lone "+" fall back to the default, as do negative values
// when the third argument is 1. The 64-bit version instead throws EConvertError for "+" and for
// values past INT64_MAX.
TEST_F(ValueTextTest, TextToIntegers) {
    EXPECT_EQ(TextToIntDef(u"12.5", 7, 0), 7);
    EXPECT_EQ(TextToIntDef(u"99999999999", 7, 0), 7);
    EXPECT_EQ(TextToIntDef(u" -3 ", 0, 1), 0);
    EXPECT_EQ(TextToIntDef(u" 42 ", 0, 0), 42);
    EXPECT_EQ(TextToIntDef(u"+", 7, 0), 7);
    EXPECT_EQ(TextToIntDef(u"-2147483640", 0, 0), NullInt);
    EXPECT_EQ(TextToIntDef(IntToText(NullInt), NullInt, 0), NullInt);  // the marker survives the round trip
    EXPECT_EQ(TextToInt64Def(u"x", 5, 0), 5);
    EXPECT_EQ(TextToInt64Def(u" -9223372036854775808 ", 5, 0), INT64_MIN);
    EXPECT_EQ(TextToInt64Def(Int64ToText(NullInt64), NullInt64, 0), NullInt64);
    EXPECT_THROW(TextToInt64Def(u"+", 5, 0), EConvertError);
    EXPECT_THROW(TextToInt64Def(u"9223372036854775808", 5, 0), EConvertError);
}

// Blanks are trimmed and unreadable or empty text gives the default. A lone sign or separator
// passes the validator but throws EConvertError when converted, and 1/3 printed with 8 decimals
// reads back as 0.33333333.
TEST_F(ValueTextTest, TextToFloat) {
    EXPECT_EQ(TextToFloatDef(u"abc", 1.5, 0), 1.5);
    EXPECT_EQ(TextToFloatDef(u" 2.5e3 ", 0, 0), 2500.0);
    EXPECT_EQ(TextToFloatDef(u"-1", 9, 1), 9);
    EXPECT_EQ(TextToFloatDef(u"", NullFloat, 0), NullFloat);
    EXPECT_EQ(TextToFloatDef(FloatToText(1.0 / 3, -1), 0, 0), 0.33333333);
    for (const char16_t* raising : {u"-", u"+", u".", u"-."})
        EXPECT_THROW(TextToFloatDef(raising, 0, 0), EConvertError);
}

// Under ',' a dot is not read as a separator, and "2.5" throws instead of falling back to the
// default.
TEST_F(ValueTextTest, TextToFloatReadsOnlyTheLocaleSeparator) {
    DecimalSeparatorScope comma(u',');
    EXPECT_EQ(TextToFloatDef(u"2,5", 0, 0), 2.5);
    EXPECT_THROW(TextToFloatDef(u"2.5", 0, 0), EConvertError);
}
