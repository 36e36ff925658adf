/*
 * Tests TEncoding for UTF-16 in both byte orders, UTF-8, UTF-7 and the Japanese code pages 932,
 * 20932 and 50220 (ISO-2022-JP). The tests cover round trips, exact bytes, preambles, replacement
 * of characters an encoding lacks, errors on invalid bytes, and the escape sequences with which
 * ISO-2022-JP switches modes. CodePage932Repertoire builds the widest sample by probing every
 * candidate one- and two-byte sequence of code page 932.
 */
#include "platform/TextEncoding.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/Iso2022JpEncoding.h"

namespace {

// Mixes kanji, full- and half-width katakana, circled and roman numerals, variant kanji, a
// fullwidth and an ASCII backslash, and ASCII letters and digits.
const UnicodeString kJapanese = UnicodeString::FromUtf8("設定ファイル: ｶﾀｶﾅ ①Ⅹ髙﨑 ～ー＼ \\ abc 123");

UnicodeString Decode(const TEncoding& encoding, const std::string& bytes) {
    return encoding.GetString(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Dereferences without a check, and GetEncoding returns nullptr for an unsupported page such as
// 1252, so only supported pages may be passed.
const TEncoding& CodePage(int codePage) { return *TEncoding::GetEncoding(codePage); }

// Every character that code page 932 maps to one byte sequence and back.
UnicodeString CodePage932Repertoire() {
    const TEncoding& shiftJis = CodePage(932);
    std::set<char16_t> seen;
    std::u16string all;
    // Keeps a sequence only if it decodes to exactly one UTF-16 unit, encodes back to the same
    // bytes, and gives a unit not seen before. Sequences that throw EEncodingError are skipped.
    auto tryBytes = [&](const std::string& bytes) {
        try {
            const UnicodeString text = Decode(shiftJis, bytes);
            if (text.Length() == 1 && shiftJis.GetBytes(text) == bytes && seen.insert(text[1]).second) all += text[1];
        } catch (const EEncodingError&) {
        }
    };
    // Single bytes 1 through 0xDF; zero is left out.
    for (int single = 1; single <= 0xDF; ++single) tryBytes(std::string(1, static_cast<char>(single)));
    // Lead bytes 0x81 to 0xFC and trail bytes 0x40 to 0xFC give 124 × 189 = 23436 candidate pairs.
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        for (int trail = 0x40; trail <= 0xFC; ++trail) tryBytes({static_cast<char>(lead), static_cast<char>(trail)});
    }
    return UnicodeString(all);
}

}  // namespace

TEST(TextEncoding, JapaneseTextRoundTripsInEveryEncoding) {
    const TEncoding* encodings[] = {&TEncoding::Unicode(), &TEncoding::BigEndianUnicode(),
                                    &TEncoding::UTF8(),    &TEncoding::UTF7(),
                                    &CodePage(932),        &CodePage(50220),
                                    &CodePage(20932)};
    for (const TEncoding* encoding : encodings) {
        const std::string bytes = encoding->GetBytes(kJapanese);
        EXPECT_EQ(Decode(*encoding, bytes), kJapanese) << bytes;
    }
}

TEST(TextEncoding, KnownBytes) {
    const UnicodeString text = UnicodeString::FromUtf8("あA");
    // Unicode() writes each UTF-16 unit low byte first, and BigEndianUnicode() writes it high byte
    // first, hence the swapped pairs.
    EXPECT_EQ(TEncoding::Unicode().GetBytes(text), std::string("\x42\x30\x41\x00", 4));
    EXPECT_EQ(TEncoding::BigEndianUnicode().GetBytes(text), std::string("\x30\x42\x00\x41", 4));
    EXPECT_EQ(TEncoding::UTF8().GetBytes(text),
              "\xE3\x81\x82"
              "A");
    EXPECT_EQ(CodePage(932).GetBytes(text),
              "\x82\xA0"
              "A");
    EXPECT_EQ(CodePage(20932).GetBytes(text),
              "\xA4\xA2"
              "A");
    // ISO-2022-JP wraps the two-byte character between ESC $ B and ESC ( B, so the text is back in
    // ASCII mode before the "A".
    EXPECT_EQ(CodePage(50220).GetBytes(text), "\x1B$B\x24\x22\x1B(BA");
    // UTF-7 writes a run of non-ASCII characters as base64 between '+' and '-'.
    EXPECT_EQ(Decode(TEncoding::UTF7(), "+MEI-A"), text);
    EXPECT_EQ(TEncoding::GetEncoding(1252), nullptr);
}

TEST(TextEncoding, ByteOrderMarks) {
    EXPECT_EQ(TEncoding::Unicode().GetPreamble(), "\xFF\xFE");
    EXPECT_EQ(TEncoding::BigEndianUnicode().GetPreamble(), "\xFE\xFF");
    EXPECT_EQ(TEncoding::UTF8().GetPreamble(), "\xEF\xBB\xBF");
    EXPECT_EQ(TEncoding::UTF7().GetPreamble(), "");
    for (int codePage : {932, 50220, 20932}) EXPECT_EQ(CodePage(codePage).GetPreamble(), "");
}

TEST(TextEncoding, EveryCharacterOfCodePage932SurvivesTheJapaneseCodePages) {
    const UnicodeString all = CodePage932Repertoire();
    // The lower bound makes sure the probe found a large set, so the round trips cannot pass on a
    // nearly empty text.
    ASSERT_GT(all.Length(), 9000);
    for (int codePage : {932, 20932}) EXPECT_EQ(Decode(CodePage(codePage), CodePage(codePage).GetBytes(all)), all);
    // ISO-2022-JP cannot carry the escape character itself.
    std::u16string withoutEscape = all.str();
    // ESC is among the probed single bytes, and code page 50220 turns it into '?', so it is
    // removed before that round trip.
    std::erase(withoutEscape, u'\x1B');
    EXPECT_EQ(Decode(CodePage(50220), CodePage(50220).GetBytes(UnicodeString(withoutEscape))),
              UnicodeString(withoutEscape));
}

TEST(TextEncoding, UnrepresentableCharactersAreReplaced) {
    const UnicodeString text = UnicodeString::FromUtf8("a한😀b") + UnicodeString(u'\xD800') + u"c";
    for (int codePage : {932, 50220, 20932})
        EXPECT_EQ(Decode(CodePage(codePage), CodePage(codePage).GetBytes(text)), u"a??b?c");
    // UTF-7 carries the Hangul syllable and the emoji, and only the unpaired surrogate becomes
    // '?'.
    EXPECT_EQ(Decode(TEncoding::UTF7(), TEncoding::UTF7().GetBytes(text)), UnicodeString::FromUtf8("a한😀b?c"));
    // UTF-8 writes the lone surrogate as the three bytes of U+FFFD rather than '?'.
    EXPECT_EQ(TEncoding::UTF8().GetBytes(text),
              "a\xED\x95\x9C\xF0\x9F\x98\x80"
              "b\xEF\xBF\xBD"
              "c");
    EXPECT_EQ(CodePage(50220).GetBytes(u"\x1B"), "?");
}

TEST(TextEncoding, InvalidBytesRaise) {
    struct Case {
        const TEncoding* encoding;
        std::string bytes;
    };
    const Case cases[] = {
        {&TEncoding::Unicode(), "abc"},        // odd length
        {&TEncoding::UTF8(), "a\xC3("},        // bad continuation
        {&TEncoding::UTF8(), "\xC0\xAF"},      // overlong
        {&TEncoding::UTF8(), "\xED\xA0\x80"},  // encoded surrogate
        {&TEncoding::UTF8(), "\xE3\x81"},      // cut short
        {&CodePage(932), "\x81"},              // lead byte alone
        {&CodePage(20932), "\xA4"},            // lead byte alone
        {&CodePage(50220), "\x80"},            // 8-bit byte
        {&CodePage(50220), "\x1B$Z"},          // unknown escape
        {&CodePage(50220), "\x1B$B\x24"},      // half a pair
        {&CodePage(50220), "\x1B(I\x70"},      // not a katakana
    };
    // Each case has to throw EEncodingError rather than decode in part, and the bytes print on
    // failure.
    for (const Case& c : cases) EXPECT_THROW(Decode(*c.encoding, c.bytes), EEncodingError) << c.bytes;
}

TEST(TextEncoding, Iso2022JpFraming) {
    // Half-width katakana, the JIS X 0212 plane and the older escapes.
    EXPECT_EQ(CodePage(50220).GetBytes(UnicodeString::FromUtf8("ｱ")), "\x1B(I\x31\x1B(B");
    // Decoding also accepts the older escapes: ESC $ @ selects the two-byte set and ESC ( J a
    // single-byte set in which "x" stays "x".
    EXPECT_EQ(Decode(CodePage(50220), "\x1B$@\x24\x22\x1B(Jx"), UnicodeString::FromUtf8("あx"));
    const UnicodeString supplementary = UnicodeString::FromUtf8("丂");  // JIS X 0212 only
    const std::string bytes = CodePage(50220).GetBytes(supplementary);
    // A character found only in the JIS X 0212 plane is introduced with the four-byte escape ESC $
    // ( D.
    EXPECT_EQ(bytes.substr(0, 4), "\x1B$(D");
    EXPECT_EQ(Decode(CodePage(50220), bytes), supplementary);
    // Every line break stands in ASCII mode.
    EXPECT_EQ(CodePage(50220).GetBytes(UnicodeString::FromUtf8("あ\r\nい")),
              "\x1B$B\x24\x22\x1B(B\r\n\x1B$B\x24\x24\x1B(B");
}
