#include "platform/UnicodeString.h"

#include <gtest/gtest.h>

TEST(UnicodeString, PositionsAreOneBasedAndZeroMeansNotFound) {
    const UnicodeString text(u"abcabc");
    EXPECT_EQ(text.Pos(u"bc"), 2);
    EXPECT_EQ(text.Pos(u"bc", 3), 5);
    EXPECT_EQ(text.Pos(u"x"), 0);
    EXPECT_EQ(text.Pos(u""), 0);
    EXPECT_EQ(text.Pos(u'c'), 3);
    EXPECT_EQ(text.LastDelimiter(u"ab"), 5);
    EXPECT_EQ(text[1], u'a');
}

TEST(UnicodeString, SubStringClipsToTheText) {
    const UnicodeString text(u"hello");
    EXPECT_EQ(text.SubString(2, 3), u"ell");
    EXPECT_EQ(text.SubString(4, 100), u"lo");
    EXPECT_EQ(text.SubString(0, 2), u"h");
    EXPECT_EQ(text.SubString(6, 1), u"");
    EXPECT_EQ(text.SubString(1, 0), u"");
}

TEST(UnicodeString, InsertDeleteTrimCase) {
    UnicodeString text(u"ac");
    text.Insert(u"b", 2);
    EXPECT_EQ(text, u"abc");
    text.Delete(1, 2);
    EXPECT_EQ(text, u"c");
    EXPECT_EQ(UnicodeString(u"\t \x01x y\r\n").Trim(), u"x y");
    EXPECT_EQ(UnicodeString(u"AbÄ").LowerCase(), u"abÄ");
    EXPECT_EQ(UnicodeString(u"aBä").UpperCase(), u"ABä");
}

TEST(UnicodeString, Utf8RoundTripKeepsEveryPlane) {
    const std::string utf8 = "PDF\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB \xF0\x9F\x98\x80";
    const UnicodeString text = UnicodeString::FromUtf8(utf8);
    EXPECT_EQ(text.Length(), 3 + 4 + 1 + 2);
    EXPECT_EQ(text.ToUtf8(), utf8);
}

TEST(UnicodeString, InvalidUtf8BecomesReplacementCharacters) {
    for (const std::string bad : {"\xC0\xAF", "\xED\xA0\x80", "\xE3\x83", "\xFF", "\xF4\x90\x80\x80"}) {
        const UnicodeString text = UnicodeString::FromUtf8(bad);
        ASSERT_GT(text.Length(), 0);
        for (int i = 1; i <= text.Length(); ++i) EXPECT_EQ(text[i], 0xFFFD) << bad;
    }
    EXPECT_EQ(UnicodeString(std::u16string(1, char16_t(0xD800))).ToUtf8(), "\xEF\xBF\xBD");
}

TEST(UnicodeString, BytesMapOneToOne) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    const UnicodeString text = UnicodeString::FromBytes(bytes.data(), bytes.size());
    EXPECT_EQ(text.Length(), 256);
    EXPECT_EQ(text[256], 255);
    EXPECT_EQ(text.ToBytes(), bytes);
}
