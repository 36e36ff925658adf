/*
 * Tests UnicodeString: 1-based positions, clipped substrings, editing, case, and conversions to
 * and from UTF-8, raw bytes and file names. FromFileName reads well-formed UTF-8 as text and every
 * other byte as U+DC00 plus the byte. ToFileName returns false for a text that no byte string
 * produces, still filling in a lossy form. Shown() and ToUtf8() replace unpaired surrogates with
 * U+FFFD for display.
 */
#include "platform/UnicodeString.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/common/FileNameBytes.h"

TEST(UnicodeString, PositionsAreOneBasedAndZeroMeansNotFound) {
    const UnicodeString text(u"abcabc");
    EXPECT_EQ(text.Pos(u"bc"), 2);
    // Searching from position 3 skips the first "bc" at 2 and finds the next one at 5. An empty
    // needle gives 0, not 1.
    EXPECT_EQ(text.Pos(u"bc", 3), 5);
    EXPECT_EQ(text.Pos(u"x"), 0);
    EXPECT_EQ(text.Pos(u""), 0);
    EXPECT_EQ(text.Pos(u'c'), 3);
    // LastDelimiter returns the last position holding any of the given characters: 'b' at 5 comes
    // after 'a' at 4.
    EXPECT_EQ(text.LastDelimiter(u"ab"), 5);
    EXPECT_EQ(text[1], u'a');
}

TEST(UnicodeString, SubStringClipsToTheText) {
    const UnicodeString text(u"hello");
    EXPECT_EQ(text.SubString(2, 3), u"ell");
    EXPECT_EQ(text.SubString(4, 100), u"lo");
    // Start 0 lies one place before the text, so of the two positions 0 and 1 only "h" falls
    // inside. Start 6 is past the fifth character, which gives empty.
    EXPECT_EQ(text.SubString(0, 2), u"h");
    EXPECT_EQ(text.SubString(6, 1), u"");
    EXPECT_EQ(text.SubString(1, 0), u"");
}

TEST(UnicodeString, InsertDeleteTrimCase) {
    UnicodeString text(u"ac");
    text.Insert(u"b", 2);
    EXPECT_EQ(text, u"abc");
    // Delete(1, 2) removes "ab" from "abc".
    text.Delete(1, 2);
    EXPECT_EQ(text, u"c");
    // Trim also drops control characters such as \x01, while the inner space stays.
    EXPECT_EQ(UnicodeString(u"\t \x01x y\r\n").Trim(), u"x y");
    // Only ASCII letters change case, so Ä and ä stay as they are.
    EXPECT_EQ(UnicodeString(u"AbÄ").LowerCase(), u"abÄ");
    EXPECT_EQ(UnicodeString(u"aBä").UpperCase(), u"ABä");
}

TEST(UnicodeString, Utf8RoundTripKeepsEveryPlane) {
    const std::string utf8 = "PDF\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB \xF0\x9F\x98\x80";
    const UnicodeString text = UnicodeString::FromUtf8(utf8);
    // Three ASCII letters, four katakana of one UTF-16 unit each, a space, and the emoji as a
    // surrogate pair make 10 units.
    EXPECT_EQ(text.Length(), 3 + 4 + 1 + 2);
    EXPECT_EQ(text.ToUtf8(), utf8);
}

TEST(UnicodeString, InvalidUtf8BecomesReplacementCharacters) {
    for (const std::string bad : {"\xC0\xAF", "\xED\xA0\x80", "\xE3\x83", "\xFF", "\xF4\x90\x80\x80"}) {
        const UnicodeString text = UnicodeString::FromUtf8(bad);
        ASSERT_GT(text.Length(), 0);
        // Each malformed sequence becomes at least one unit, and every unit is U+FFFD; no byte is
        // dropped silently.
        for (int i = 1; i <= text.Length(); ++i) EXPECT_EQ(text[i], 0xFFFD) << bad;
    }
    EXPECT_EQ(UnicodeString(std::u16string(1, char16_t(0xD800))).ToUtf8(), "\xEF\xBF\xBD");
}

TEST(UnicodeString, BytesMapOneToOne) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    // FromBytes maps each byte to the unit of the same value, so byte 255 is text[256] and ToBytes
    // restores all 256 bytes.
    const UnicodeString text = UnicodeString::FromBytes(bytes.data(), bytes.size());
    EXPECT_EQ(text.Length(), 256);
    EXPECT_EQ(text[256], 255);
    EXPECT_EQ(text.ToBytes(), bytes);
}

// Every name's bytes come back exactly, and two names never share a text.
TEST(UnicodeString, FileNamesKeepTheirBytes) {
    std::vector<std::string> names = {"",
                                      "PDF\xE3\x83\x95\xE3\x82\xA1 \xF0\x9F\x98\x80",
                                      "\xC0\xAF",
                                      "\xF4\x90\x80\x80",
                                      "\xED\xB3\xA9",
                                      "\xE3\x83\xE3\x83\x95"};
    for (const filenames::TByteName& name : filenames::ByteNames()) {
        names.push_back(name.Name);
        names.push_back(name.Beside);
    }
    // Maps each text to the first bytes that produced it, so a second, different byte string with
    // the same text shows up as a collision.
    std::map<std::u16string, std::string> seen;
    for (const std::string& bytes : names) {
        const UnicodeString text = UnicodeString::FromFileName(bytes);
        std::string back;
        EXPECT_TRUE(text.ToFileName(back)) << testing::PrintToString(bytes);
        EXPECT_EQ(back, bytes);
        const auto [at, added] = seen.emplace(text.str(), bytes);
        EXPECT_TRUE(added || at->second == bytes) << testing::PrintToString(bytes) << " reads as another name's text";
    }
    // Well-formed UTF-8 reads as text does; each other byte as U+DC00 + byte.
    EXPECT_EQ(UnicodeString::FromFileName("caf\xC3\xA9"), UnicodeString::FromUtf8("caf\xC3\xA9"));
    // "\xE3\x83" is cut short, so both bytes become escapes, 'a' stays, and the lone \xE9 becomes
    // \xDCE9.
    EXPECT_EQ(UnicodeString::FromFileName("\xE3\x83"
                                          "a\xE9"),
              UnicodeString(u"\xDCE3\xDC83"
                            u"a\xDCE9"));
}

// A text that no bytes spell must not become the name of another file.
TEST(UnicodeString, TextsThatNoBytesSpellAreNoFileNames) {
    struct Case {
        const char* name;
        std::u16string text;
        std::string lossy;
    };
    // No byte string reads as these texts: stray surrogates lie outside the escapes, and escapes
    // that spell well-formed UTF-8 would have been read as the character. The lossy bytes turn
    // stray surrogates into U+FFFD and escapes into their bytes.
    const Case cases[] = {
        {"high surrogate alone", u"caf\xD800", "caf\xEF\xBF\xBD"},
        {"low surrogate below the escapes", u"caf\xDC41", "caf\xEF\xBF\xBD"},
        {"low surrogate above the escapes", u"caf\xDFFF", "caf\xEF\xBF\xBD"},
        {"escapes that spell a character", u"caf\xDCC3\xDCA9", "caf\xC3\xA9"},
        {"escapes that spell a 4-byte character", u"\xDCF0\xDC9F\xDC98\xDC80", "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        std::string bytes;
        EXPECT_FALSE(UnicodeString(c.text).ToFileName(bytes)) << c.name;
        EXPECT_EQ(bytes, c.lossy) << c.name;
    }
}

TEST(UnicodeString, ShownTextHasReplacementCharactersForUnpairedSurrogates) {
    // The escape for \xE9 is an unpaired surrogate and is shown as U+FFFD, while the emoji's pair
    // stays.
    EXPECT_EQ(UnicodeString::FromFileName("caf\xE9 \xF0\x9F\x98\x80").Shown(),
              UnicodeString::FromUtf8("caf\xEF\xBF\xBD \xF0\x9F\x98\x80"));
    EXPECT_EQ(UnicodeString(u"\xD800|\xDFFF|\xD83D\xDE00").Shown(), UnicodeString(u"\xFFFD|\xFFFD|\xD83D\xDE00"));
    // ToUtf8 likewise turns the escape into U+FFFD and so loses the byte that ToFileName keeps.
    EXPECT_EQ(UnicodeString::FromFileName("caf\xE9").ToUtf8(), "caf\xEF\xBF\xBD");
}
