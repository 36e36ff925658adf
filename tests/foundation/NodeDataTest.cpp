/*
 * Tests the node data classes that each hold one value, a string, bool, 32- or 64-bit integer,
 * fixed-point or double, and convert it on reads and writes of the other types. Null markers map
 * to the target type's marker, numbers narrow by truncation, and text is trimmed before it is
 * read. Fixed-point values have a scaled text form, the raw value, a semicolon and the decimals,
 * beside the plain decimal form. Unreadable text gives a default from a read, but some malformed
 * text raises EConvertError, and a setter that raises leaves the value unchanged.
 */
#include "foundation/NodeData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "foundation/NullValues.h"
#include "platform/Exceptions.h"
#include "tests/foundation/DecimalSeparatorScope.h"

using namespace orvik;
using namespace orvik::file;

namespace {

// Compares decimals and raw value only, not the type code.
void ExpectFix(const TFixFloat& actual, unsigned decimals, int32_t value) {
    EXPECT_EQ(actual.Decimals, decimals);
    EXPECT_EQ(actual.Value, value);
}

// Makes a default T and overwrites its Value, so a test can read a chosen value through the
// class's getters.
template <class T>
std::unique_ptr<T> Holding(auto value) {
    auto data = std::make_unique<T>();
    data->Value = value;
    return data;
}

TFixFloat Fix(unsigned decimals, int32_t value) { return TFixFloat(decimals, value); }

}  // namespace

class NodeDataTest : public ::testing::Test {
protected:
    // Each test runs with '.' as the decimal separator, so the expected texts do not depend on the
    // machine's separator.
    DecimalSeparatorScope dot_{u'.'};
};

TEST_F(NodeDataTest, NewValuesAndTheirTypes) {
    EXPECT_EQ(TStrNodeData().DataType, TNodeDataType::Str);
    EXPECT_EQ(TStrNodeData().Value, u"");
    EXPECT_EQ(TBoolNodeData().DataType, TNodeDataType::Bool);
    EXPECT_FALSE(TBoolNodeData().Value);
    EXPECT_EQ(TIntNodeData().Value, NullInt);
    EXPECT_EQ(TInt64NodeData().Value, NullInt64);
    EXPECT_EQ(TFixFloatNodeData().DataType, TNodeDataType::FixFloat);
    ExpectFix(TFixFloatNodeData().Value, 0, NullInt);
    EXPECT_EQ(TFixFloatNodeData().Value.TypeCode, 0x202u);
    EXPECT_EQ(TFloatNodeData().Value, NullFloat);
    // The float type's numeric code is fixed at 5.
    EXPECT_EQ(static_cast<uint32_t>(TFloatNodeData().DataType), 5u);
}

TEST_F(NodeDataTest, MarkersConvertIntoMarkers) {
    const TIntNodeData none;
    // Null markers convert to the target type's marker: an empty string here, not the default d.
    EXPECT_EQ(none.GetStr(u"d"), u"");
    // The null marker reads as false even with a default of true.
    EXPECT_FALSE(none.GetBool(true));
    EXPECT_EQ(none.GetInt64(5), NullInt64);
    EXPECT_EQ(none.GetFloat(5), NullFloat);
    // The null fixed-point result keeps the default's two decimals.
    ExpectFix(none.GetFixFloat(Fix(2, 7)), 2, NullInt);
    int64_t wide = 0;
    // Reading a marker counts as a success.
    EXPECT_TRUE(none.TryGetInt64(wide));
    EXPECT_EQ(wide, NullInt64);
    EXPECT_EQ(none.GetText(), u"");

    const TInt64NodeData none64;
    EXPECT_EQ(none64.GetInt(5), NullInt);
    EXPECT_EQ(none64.GetFloat(5), NullFloat);
    EXPECT_EQ(none64.GetStr(u"d"), u"");
    const TFloatNodeData noneFloat;
    EXPECT_EQ(noneFloat.GetInt(5), NullInt);
    EXPECT_EQ(noneFloat.GetInt64(5), NullInt64);
    EXPECT_EQ(noneFloat.GetStr(u"d"), u"");
    EXPECT_FALSE(noneFloat.GetBool(true));
    ExpectFix(noneFloat.GetFixFloat(Fix(1, 3)), 1, NullInt);
    const TFixFloatNodeData noneFix;
    EXPECT_EQ(noneFix.GetInt(5), NullInt);
    EXPECT_EQ(noneFix.GetInt64(5), NullInt64);
    EXPECT_EQ(noneFix.GetFloat(5), NullFloat);
    EXPECT_TRUE(noneFix.GetBool(false));  // the scaled value is not 0

    TStrNodeData text;
    // Writing any null marker into a string leaves it empty.
    text.SetFloat(NullFloat);
    EXPECT_EQ(text.Value, u"");
    text.SetInt(NullInt);
    EXPECT_EQ(text.Value, u"");
    text.SetInt64(NullInt64);
    EXPECT_EQ(text.Value, u"");
    text.SetFixFloat(Fix(3, NullInt));
    EXPECT_EQ(text.Value, u"");

    TIntNodeData integer;
    integer.SetInt64(NullInt64);
    EXPECT_EQ(integer.Value, NullInt);
    integer.SetFloat(NullFloat);
    EXPECT_EQ(integer.Value, NullInt);
    integer.SetStr(u"");
    EXPECT_EQ(integer.Value, NullInt);
    TInt64NodeData integer64;
    integer64.SetInt(NullInt);
    EXPECT_EQ(integer64.Value, NullInt64);
    integer64.SetFixFloat(Fix(2, NullInt));
    EXPECT_EQ(integer64.Value, NullInt64);
    TFloatNodeData floating;
    floating.SetInt(NullInt);
    EXPECT_EQ(floating.Value, NullFloat);
    floating.SetFloat(1);
    // Blank text counts as empty and resets the earlier 1 to the marker.
    floating.SetStr(u" ");
    EXPECT_EQ(floating.Value, NullFloat);
}

TEST_F(NodeDataTest, NumbersAsBoolsAndIntegers) {
    EXPECT_TRUE(Holding<TIntNodeData>(5)->GetBool(false));
    EXPECT_FALSE(Holding<TIntNodeData>(0)->GetBool(true));
    TBoolNodeData flag;
    flag.SetInt(5);
    // A bool reads as 1 or 0 whatever the default.
    EXPECT_EQ(flag.GetInt(9), 1);
    flag.SetInt(0);
    EXPECT_EQ(flag.GetInt(9), 0);
    const auto big = Holding<TInt64NodeData>(int64_t{4294967296});
    EXPECT_TRUE(big->GetBool(false));
    // 2^32 keeps only its low 32 bits, which are all zero, while the bool read sees the whole
    // value.
    EXPECT_EQ(big->GetInt(9), 0);
    flag.SetInt64(4294967296);
    EXPECT_TRUE(flag.Value);
    // Doubles narrow by truncation toward zero.
    EXPECT_EQ(Holding<TFloatNodeData>(2.9)->GetInt(0), 2);
    EXPECT_EQ(Holding<TFloatNodeData>(-2.9)->GetInt(0), -2);
    const auto large = Holding<TFloatNodeData>(3000000000.0);
    EXPECT_EQ(large->GetInt64(0), 3000000000);
    int64_t wide = 0;
    EXPECT_TRUE(large->TryGetInt64(wide));
    EXPECT_EQ(wide, 3000000000);
    // 1e-17 reads as false although it is not exactly zero, whereas NaN reads as true.
    EXPECT_FALSE(Holding<TFloatNodeData>(1e-17)->GetBool(true));
    EXPECT_TRUE(Holding<TFloatNodeData>(std::nan(""))->GetBool(false));
    // Out of an integer's range, or NaN: no value rather than a processor's guess.
    EXPECT_EQ(large->GetInt(0), NullInt);
    EXPECT_EQ(Holding<TFloatNodeData>(std::nan(""))->GetInt(0), NullInt);
    EXPECT_EQ(Holding<TFloatNodeData>(-1e19)->GetInt64(0), NullInt64);
    // -2147483648.9 truncates to -2147483648, which still fits, so it is not treated as out of
    // range.
    EXPECT_EQ(Holding<TFloatNodeData>(-2147483648.9)->GetInt(0), INT32_MIN);
    // A double sets a bool as it reads as one.
    flag.SetFloat(0.5);
    EXPECT_TRUE(flag.Value);
    // A null double sets false, but a null fixed-point value sets true, matching GetBool on a null
    // fixed-point value above.
    flag.SetFloat(NullFloat);
    EXPECT_FALSE(flag.Value);
    flag.SetFixFloat(Fix(2, NullInt));
    EXPECT_TRUE(flag.Value);
}

TEST_F(NodeDataTest, BoolAsFixedPoint) {
    const auto flag = Holding<TBoolNodeData>(true);
    // True is 1, so with two decimals the raw value is 100.
    ExpectFix(flag->GetFixFloat(Fix(2, 7)), 2, 100);
    TFixFloat out = Fix(3, 9);
    // With adopt true, the bool's own 0 decimals replace the 3 decimals of out.
    EXPECT_TRUE(flag->TryGetFixFloatAdopt(out, true));
    ExpectFix(out, 0, 1);
    out = TFixFloat(3, 9, 0x1202);
    // With adopt false, out keeps its 3 decimals, giving 1000, and its type code.
    EXPECT_TRUE(flag->TryGetFixFloatAdopt(out, false));
    ExpectFix(out, 3, 1000);
    EXPECT_EQ(out.TypeCode, 0x1202u);
    EXPECT_EQ(flag->GetText(), u"true");
    EXPECT_EQ(flag->GetFloat(0), 1.0);
}

TEST_F(NodeDataTest, FixedPointValue) {
    TFixFloatNodeData data;
    data.Value = Fix(2, 1234);
    // GetText gives the scaled form, the raw value then the decimals after a semicolon, while
    // GetStr gives the decimal form.
    EXPECT_EQ(data.GetText(), u"1234;2");
    EXPECT_EQ(data.GetStr(u""), u"12.34");
    EXPECT_EQ(data.GetInt(0), 12);
    EXPECT_EQ(data.GetFloat(0), 12.34);
    ExpectFix(data.GetFixFloat(Fix(5, 0)), 2, 1234);  // its own decimals
    // TryGetFixFloat replaces out as a whole, decimals and type code included.
    TFixFloat out(1, 0, 0x1202);
    EXPECT_TRUE(data.TryGetFixFloat(out));
    ExpectFix(out, 2, 1234);
    EXPECT_EQ(out.TypeCode, 0x202u);
    out = Fix(1, 0);
    // Adopt false rescales 12.34 to out's one decimal by truncation, giving 123.
    EXPECT_TRUE(data.TryGetFixFloatAdopt(out, false));
    ExpectFix(out, 1, 123);

    data.Value = Fix(0, -5);
    EXPECT_EQ(data.GetText(), u"-5;0");
    data.Value = Fix(2, NullInt);
    // A null value keeps its decimals in the scaled form.
    EXPECT_EQ(data.GetText(), u";2");
    TFixFloatNodeData other;
    other.SetStr(u";2");
    ExpectFix(other.Value, 2, NullInt);
    // Surrounding spaces are trimmed and trailing zeros count, so 1.50 keeps two decimals.
    other.SetStr(u" 1.50 ");
    ExpectFix(other.Value, 2, 150);
    // Unreadable text is ignored without an exception.
    other.SetStr(u"abc");
    ExpectFix(other.Value, 2, 150);
    // Numbers are scaled to the decimals already held: 3 becomes 300, and 0.125 becomes 12.5,
    // rounded up to 13.
    other.SetInt(3);
    ExpectFix(other.Value, 2, 300);
    other.SetFloat(0.125);
    ExpectFix(other.Value, 2, 13);
    other.SetInt64(NullInt64);
    ExpectFix(other.Value, 2, NullInt);
    // A fixed-point source brings its own decimals.
    other.SetFixFloat(TFixFloat(4, 5, 0x1202));
    ExpectFix(other.Value, 4, 5);
    // A scaled form with nothing after the semicolon raises, and the value stays.
    EXPECT_THROW(other.SetStr(u"12;"), EConvertError);
    ExpectFix(other.Value, 4, 5);
}

TEST_F(NodeDataTest, ScaledFormRoundTrip) {
    // The scaled text restores decimals and value exactly, nulls and eight decimals included,
    // while the decimal text is checked for the raw value only.
    for (const TFixFloat& value : {Fix(2, 1234), Fix(0, -5), Fix(8, -2147483647), Fix(3, NullInt), Fix(5, 0)}) {
        TFixFloatNodeData source, back;
        source.Value = value;
        back.SetStr(source.GetText());
        ExpectFix(back.Value, value.Decimals, value.Value);
        TFixFloatNodeData fromText;
        fromText.SetStr(source.GetStr(u""));
        EXPECT_EQ(fromText.Value.Value, value.Value) << source.GetStr(u"");
    }
}

TEST_F(NodeDataTest, ParseFixFloatText) {
    // Decimals above 8 are cut to 8, so 1234;12 keeps 1234 with 8 decimals, and 1.123456789 is
    // rounded to 112345679.
    struct Case {
        const char16_t* text;
        bool ok;
        unsigned decimals;
        int32_t value;
    } cases[] = {
        {u"123", true, 0, 123},
        {u"-12.34", true, 2, -1234},
        {u".5", true, 1, 5},
        {u"1234;2", true, 2, 1234},
        {u"1234;12", true, 8, 1234},
        {u";3", true, 3, NullInt},
        {u"1.123456789", true, 8, 112345679},
        {u".", true, 0, NullInt},
        {u"+7", true, 0, 7},
        {u"1.5e3", false, 4, 9},
        {u" 1.5", false, 4, 9},
        {u"1.2.3", false, 4, 9},
        {u"1;2;3", false, 4, 9},
        {u"1.2;3", false, 4, 9},
        {u"--1", false, 4, 9},
        {u"", false, 4, 9},
        {u"1-", false, 4, 9},
    };
    for (const Case& c : cases) {
        TFixFloat out = Fix(4, 9);
        // A third argument of true takes the decimals from the text, and a false result leaves out
        // at 4 decimals and 9.
        EXPECT_EQ(TNodeData::ParseFixFloatText(c.text, out, true), c.ok) << UnicodeString(c.text);
        ExpectFix(out, c.decimals, c.value);
    }
    TFixFloat kept = Fix(1, 0);
    // With false, out keeps one decimal: -12.36 is truncated toward zero to -123.
    EXPECT_TRUE(TNodeData::ParseFixFloatText(u"-12.36", kept, false));
    ExpectFix(kept, 1, -123);
    // The scaled value is read when its ";" is met, before later characters count.
    for (const char16_t* raising :
         {u"-", u"+", u"-;2", u"12;", u";", u"99999999999", u"1;99999999999", u"-;2x", u"+;;"}) {
        TFixFloat out = Fix(4, 9);
        // These raise instead of returning false, and out is left as it was.
        EXPECT_THROW(TNodeData::ParseFixFloatText(raising, out, true), EConvertError) << UnicodeString(raising);
        ExpectFix(out, 4, 9);
    }
}

TEST_F(NodeDataTest, ParseFixFloatTextReadsTheLocaleSeparator) {
    DecimalSeparatorScope comma(u',');
    TFixFloat out;
    // Under a comma separator, both the comma and the dot are read as the separator.
    EXPECT_TRUE(TNodeData::ParseFixFloatText(u"12,5", out, true));
    ExpectFix(out, 1, 125);
    EXPECT_TRUE(TNodeData::ParseFixFloatText(u"12.5", out, true));
    ExpectFix(out, 1, 125);
}

TEST_F(NodeDataTest, StringReads) {
    const auto zero = Holding<TStrNodeData>(UnicodeString(u" 0 "));
    bool flag = true;
    // Spaces are trimmed, and 0 reads as false.
    EXPECT_TRUE(zero->TryGetBool(flag));
    EXPECT_FALSE(flag);
    const auto word = Holding<TStrNodeData>(UnicodeString(u"abc"));
    int32_t number = 5;
    // A failed read returns false and leaves the output as it was.
    EXPECT_FALSE(word->TryGetInt(number));
    EXPECT_EQ(number, 5);
    EXPECT_EQ(word->GetInt(7), 7);
    EXPECT_FALSE(word->TryGetBool(flag));
    // An unreadable bool gives the default.
    EXPECT_TRUE(word->GetBool(true));
    double real = 2;
    EXPECT_FALSE(word->TryGetFloat(real));
    EXPECT_EQ(word->GetFloat(2.5), 2.5);
    TFixFloat fix = Fix(1, 4);
    EXPECT_FALSE(word->TryGetFixFloat(fix));
    ExpectFix(fix, 1, 4);
    ExpectFix(word->GetFixFloat(Fix(3, 8)), 3, 8);
    const TStrNodeData empty;
    // An empty string gives the default from GetStr, though TryGetStr succeeds with empty text.
    EXPECT_EQ(empty.GetStr(u"d"), u"d");
    EXPECT_EQ(empty.GetText(), u"");
    UnicodeString text = u"x";
    EXPECT_TRUE(empty.TryGetStr(text));
    EXPECT_EQ(text, u"");

    const auto decimal = Holding<TStrNodeData>(UnicodeString(u"1.55"));
    // A string's TryGetFixFloat takes the text's two decimals, replacing the one decimal out had.
    EXPECT_TRUE(decimal->TryGetFixFloat(fix));
    ExpectFix(fix, 2, 155);
    // GetFixFloat rescales to the default's one decimal by truncation, so 1.55 gives 15.
    ExpectFix(decimal->GetFixFloat(Fix(1, 0)), 1, 15);
    EXPECT_TRUE(decimal->TryGetFloat(real));
    EXPECT_EQ(real, 1.55);
    const auto spaced = Holding<TStrNodeData>(UnicodeString(u" 42 "));
    EXPECT_TRUE(spaced->TryGetInt(number));
    EXPECT_EQ(number, 42);
    int64_t wide = 0;
    EXPECT_TRUE(spaced->TryGetInt64(wide));
    EXPECT_EQ(wide, 42);
}

TEST_F(NodeDataTest, StringReadsThatRaise) {
    const auto eleven = Holding<TStrNodeData>(UnicodeString(u"12345678901"));
    int32_t number = 5;
    // Eleven digits do not fit an int32, so the Try read raises rather than returning false, yet
    // GetInt answers with its default.
    EXPECT_THROW(eleven->TryGetInt(number), EConvertError);
    EXPECT_EQ(number, 5);
    EXPECT_EQ(eleven->GetInt(7), 7);
    // The same text fits 64 bits.
    EXPECT_EQ(eleven->GetInt64(7), 12345678901);
    const auto plus = Holding<TStrNodeData>(UnicodeString(u"+"));
    int64_t wide = 3;
    EXPECT_THROW(plus->TryGetInt64(wide), EConvertError);
    // A lone plus sign raises even from the Get forms, so their defaults do not cover it.
    EXPECT_THROW(plus->GetInt64(0), EConvertError);
    EXPECT_THROW(plus->GetFloat(0), EConvertError);
    EXPECT_EQ(wide, 3);
    TInt64NodeData integer64;
    integer64.Value = 8;
    // A setter that raises leaves the held value unchanged.
    EXPECT_THROW(integer64.SetStr(u"+"), EConvertError);
    EXPECT_EQ(integer64.Value, 8);
    TFloatNodeData floating;
    floating.Value = 8;
    EXPECT_THROW(floating.SetStr(u"-"), EConvertError);
    EXPECT_EQ(floating.Value, 8);
}

TEST_F(NodeDataTest, SettersOfEveryClass) {
    TStrNodeData text;
    text.SetBool(true);
    EXPECT_EQ(text.Value, u"true");
    text.SetInt(-5);
    EXPECT_EQ(text.Value, u"-5");
    text.SetFixFloat(Fix(2, 1234));
    EXPECT_EQ(text.Value, u"12.34");
    text.SetFloat(100000.0);
    // Large doubles print in exponent form, small ones plainly.
    EXPECT_EQ(text.Value, u"1.0E+5");
    text.SetFloat(0.5);
    EXPECT_EQ(text.Value, u"0.5");

    TBoolNodeData flag;
    flag.SetStr(u"False");
    EXPECT_FALSE(flag.Value);
    // False, capitalised, gives false, while no gives true.
    flag.SetStr(u"no");
    EXPECT_TRUE(flag.Value);

    TIntNodeData integer;
    integer.SetStr(u" 12 ");
    EXPECT_EQ(integer.Value, 12);
    integer.SetStr(u"1.5");
    // A decimal text yields NullInt rather than a truncated 1.
    EXPECT_EQ(integer.Value, NullInt);
    // 4294967297 keeps its low 32 bits, which give 1.
    integer.SetInt64(4294967297);
    EXPECT_EQ(integer.Value, 1);
    integer.SetFixFloat(Fix(2, -175));
    // -1.75 is truncated toward zero.
    EXPECT_EQ(integer.Value, -1);
    integer.SetFloat(-2.9);
    EXPECT_EQ(integer.Value, -2);

    TInt64NodeData integer64;
    integer64.SetStr(u"-9223372036854775808");
    EXPECT_EQ(integer64.Value, INT64_MIN);
    integer64.SetFloat(3e9);
    EXPECT_EQ(integer64.Value, 3000000000);
    // Read as fixed-point, the 64-bit value keeps only its low 32 bits.
    EXPECT_EQ(integer64.GetFixFloat(Fix(0, 0)).Value, static_cast<int32_t>(3000000000u));

    TFloatNodeData floating;
    // Double text may carry spaces and an exponent.
    floating.SetStr(u" 2.5e3 ");
    EXPECT_EQ(floating.Value, 2500.0);
    floating.SetFixFloat(Fix(2, 1234));
    EXPECT_EQ(floating.Value, 12.34);
    floating.SetInt64(NullInt64);
    EXPECT_EQ(floating.Value, NullFloat);
}

TEST_F(NodeDataTest, DoubleAdoptGoesThroughItsText) {
    TFixFloat out = Fix(3, 1);
    // A double adopts the decimals of its text, 2.25 giving two.
    EXPECT_TRUE(Holding<TFloatNodeData>(2.25)->TryGetFixFloatAdopt(out, true));
    ExpectFix(out, 2, 225);
    out = Fix(3, 1);
    EXPECT_FALSE(Holding<TFloatNodeData>(150000.0)->TryGetFixFloatAdopt(out, true));  // exponent form
    EXPECT_FALSE(Holding<TFloatNodeData>(NullFloat)->TryGetFixFloatAdopt(out, false));
    ExpectFix(out, 3, 1);
    // Without adopt, out keeps its three decimals, giving 2250.
    EXPECT_TRUE(Holding<TFloatNodeData>(2.25)->TryGetFixFloat(out));
    ExpectFix(out, 3, 2250);
    // The scaled text 7;1 is 0.7, rescaled to out's three decimals as 700.
    EXPECT_TRUE(Holding<TStrNodeData>(UnicodeString(u"7;1"))->TryGetFixFloatAdopt(out, false));
    ExpectFix(out, 3, 700);
}
