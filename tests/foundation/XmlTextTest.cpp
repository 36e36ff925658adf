/*
 * Tests XmlText's helpers for reading XML text. They cover encoding and decoding of the five
 * predefined entities, matching and consuming an entity name at a position, collapsing blank runs,
 * slicing and normalizing element text, a bounded UTF-16 comparison, and skipping blanks up to a
 * wanted character. Positions are 0-based indices into char16_t buffers, and the cases show which
 * bounds are inclusive for each helper.
 */
#include "foundation/XmlText.h"

#include <gtest/gtest.h>

#include <random>

#include "foundation/Attribute.h"

using namespace orvik::file;

// Only the five lowercase predefined names are decoded; other cases, unknown names and numeric
// references stay as written.
TEST(XmlText, DecodeEntities) {
    const struct {
        const char16_t* text;
        const char16_t* expected;
    } cases[] = {
        {u"&lt;&gt;&apos;&quot;&amp;", u"<>'\"&"},
        {u"a&lt;b", u"a<b"},
        {u"&amp;lt;", u"&lt;"},  // decoded once only
        {u"x&lt;;y", u"x<;y"},   // a second ";" stays
        {u"&ampx", u"&"},        // any character ends the name
        {u"&amp", u"&amp"},      // nothing after the name
        {u"a&", u"a&"},
        {u"&", u"&"},
        {u"&&lt;", u"&<"},
        {u"&LT;&Amp;&nbsp;&#60;", u"&LT;&Amp;&nbsp;&#60;"},
        {u"&ap;&apos;", u"&ap;'"},
        {u"", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeEntities(c.text), c.expected) << UnicodeString(c.text);
}

// A fixed seed keeps the 2000 random texts reproducible, and the alphabet is packed with entity
// fragments so that encode and decode meet awkward sequences.
TEST(XmlText, DecodeUndoesEncodeForAnyText) {
    const std::u16string alphabet = u"&<>'\";amplgtquos x\t\u00e9\u3042";
    std::mt19937 random(42);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1), length(0, 24);
    for (int round = 0; round < 2000; ++round) {
        std::u16string text(length(random), u' ');
        for (auto& ch : text) ch = alphabet[pick(random)];
        EXPECT_EQ(DecodeEntities(EncodeEntities(text)), UnicodeString(text)) << UnicodeString(text);
    }
}

TEST(XmlText, MatchAndConsumeEntity) {
    // The character at the position is taken as the name's first letter, so the given rest must
    // follow it and then a ';': "t" after 'l' at index 2 matches "lt;".
    EXPECT_TRUE(MatchEntityName(u"x&lt;", u"t", 2));
    EXPECT_FALSE(MatchEntityName(u"x&lt", u"t", 2));
    EXPECT_FALSE(MatchEntityName(u"&lx;", u"t", 1));
    int position = 2;
    // ConsumeEntity returns the replacement and moves the position on by the last argument: 2 + 3
    // = 5, just past the ';'.
    EXPECT_EQ(ConsumeEntity(u"<", u"x&lt;", position, 3), u"<");
    EXPECT_EQ(position, 5);
}

// Each run of spaces and tabs shrinks to its first character and blanks at either end go, while
// line breaks and embedded nulls are kept as ordinary characters.
TEST(XmlText, CollapseBlanks) {
    EXPECT_EQ(CollapseBlanks(u"a \t  b "), u"a b");
    EXPECT_EQ(CollapseBlanks(u"a\t b"), u"a\tb");
    EXPECT_EQ(CollapseBlanks(u" \t "), u"");
    EXPECT_EQ(CollapseBlanks(u""), u"");
    EXPECT_EQ(CollapseBlanks(u"a\r\n  b"), u"a\r\n b");
    EXPECT_EQ(CollapseBlanks(UnicodeString(u"a\0 b", 4)), UnicodeString(u"a\0 b", 4));
}

TEST(XmlText, SliceAndNormalize) {
    const char16_t* buffer = u"abcdef";
    // Both bounds are inclusive: 1 to 3 gives "bcd", an end before the start gives empty text, and
    // embedded nulls are copied.
    EXPECT_EQ(SliceText(buffer, 1, 3), u"bcd");
    EXPECT_EQ(SliceText(buffer, 2, 1), u"");
    EXPECT_EQ(SliceText(buffer, 3, 0), u"");  // a reversed range reads nothing
    EXPECT_EQ(SliceText(u"a\0b", 0, 2), UnicodeString(u"a\0b", 3));

    const char16_t* element = u"<t>  x  &amp;&lt;   y </t>";
    // From index 3 to index 21 (the blank before "</t>"), entities are decoded and blanks
    // collapsed and trimmed, which gives "x &< y".
    EXPECT_EQ(NormalizeText(element, 3, 21), u"x &< y");
}

TEST(XmlText, CompareWideN) {
    // At most n code units are compared and a terminating null ends the comparison early, so a
    // shorter string compares less; the result is -1, 0 or 1, and n = 0 is always equal.
    EXPECT_EQ(CompareWideN(u"abc", u"abd", 2), 0);
    EXPECT_EQ(CompareWideN(u"abc", u"abd", 3), -1);
    EXPECT_EQ(CompareWideN(u"abd", u"abc", 3), 1);
    EXPECT_EQ(CompareWideN(u"ab", u"abc", 5), -1);
    EXPECT_EQ(CompareWideN(u"abc", u"ab", 5), 1);
    EXPECT_EQ(CompareWideN(u"ab", u"ab", 5), 0);
    EXPECT_EQ(CompareWideN(u"x", u"y", 0), 0);
    EXPECT_EQ(CompareWideN(u"\uffff", u"a", 1), 1);  // code units compare unsigned
}

TEST(XmlText, SkipBlanksTo) {
    int position = 0;
    // On true the position rests on the wanted character; on false it rests on the first non-blank
    // character or on the end.
    EXPECT_TRUE(SkipBlanksTo(u'=', u"  = x", position, 5));
    EXPECT_EQ(position, 2);
    position = 0;
    EXPECT_FALSE(SkipBlanksTo(u'=', u"  x", position, 3));
    EXPECT_EQ(position, 2);
    position = 0;
    EXPECT_FALSE(SkipBlanksTo(u'=', u" \t  ", position, 4));
    EXPECT_EQ(position, 4);
    position = 1;
    EXPECT_TRUE(SkipBlanksTo(u' ', u"a  b", position, 4));  // a blank target stops at once
    EXPECT_EQ(position, 1);
    position = 3;
    EXPECT_FALSE(SkipBlanksTo(u'=', u"abc", position, 3));  // already at the end: nothing read
    EXPECT_EQ(position, 3);
}
