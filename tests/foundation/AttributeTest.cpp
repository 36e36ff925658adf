/*
 * Tests TAttribute, an ordered list of name and value entries. Parse reads name="value" items and
 * sets TokenMode to 0, ParseTokens reads bare words, quoted strings and bracketed groups as
 * nameless entries and sets TokenMode to 1, and ToString writes either kind back as text. Set, Get
 * and Remove act on the first entry with a given name, and EncodeEntities escapes values for
 * output. Each parse starts from a list that already holds an entry, so a passing case also shows
 * that parsing replaces what was there.
 */
#include "foundation/Attribute.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace orvik::file;

namespace {

using Pairs = std::vector<std::pair<UnicodeString, UnicodeString>>;

// Copies the entries into plain pairs, in order, so a whole list can be compared with one expected
// table.
Pairs EntriesOf(const TAttribute& list) {
    Pairs pairs;
    for (const auto& entry : list.Entries) pairs.emplace_back(entry.Name, entry.Value);
    return pairs;
}

// One table row: the text to parse and every entry expected afterwards, in order.
struct ParseCase {
    const char16_t* text;
    Pairs expected;
};

}  // namespace

// A repeated name leaves one entry holding the later value. An unquoted value is not kept as a
// value: in "a=b" the a is dropped and b is read as a bare name. An unclosed quote drops that item
// and everything after it, so only b survives in the case with the open quote.
TEST(Attribute, ParseReadsNameValueItems) {
    const ParseCase cases[] = {
        {u"a=\"1\" b='x y' flag", {{u"a", u"1"}, {u"b", u"x y"}, {u"flag", u""}}},
        {u"a=\"1\" a=\"2\"", {{u"a", u"2"}}},
        {u"v=\"\\\"x\"", {{u"v", u"\"x"}}},
        {u"v=\"a\\\"x\"", {{u"v", u"a\"x"}}},
        {u"v='a\\b'", {{u"v", u"a\\b"}}},               // a backslash elsewhere stays
        {u"v='say \"hi\"'", {{u"v", u"say \"hi\""}}},   // the other quote is ordinary
        {u"a=b c=\"d\"", {{u"b", u""}, {u"c", u"d"}}},  // unquoted value is dropped
        {u"=\"x\" y=\"1\"", {{u"y", u"1"}}},
        {u"a=\"never closed", {}},
        {u"b=\"1\" a='never closed c=\"2\"", {{u"b", u"1"}}},
        {u"a=b", {{u"b", u""}}},
        {u"a = \"1\"\tb\r\n=\n'2'", {{u"a", u"1"}, {u"b", u"2"}}},
        {u"a=\"&amp;\"", {{u"a", u"&amp;"}}},  // entities are not decoded
        {u"", {}},
        {u"   ", {}},
        // The last character of the text is read like any other.
        {u"a", {{u"a", u""}}},
        {u"x=\"1\" b", {{u"x", u"1"}, {u"b", u""}}},
        {u"a=\"\"", {{u"a", u""}}},
        {u"a=\"\" b=\"2\"", {{u"a", u""}, {u"b", u"2"}}},
        // A dangling "=" promises a value that never comes: the item is dropped.
        {u"a=", {}},
        {u"a =", {}},
        {u"k=\"1\" a=", {{u"k", u"1"}}},
        {u"=", {}},
        {u"a='", {}},
    };
    for (const auto& c : cases) {
        TAttribute list;
        // TokenMode 1 and the old entry are set first, so the checks below show that Parse clears
        // both.
        list.TokenMode = 1;
        list.Set(u"old", u"entry");
        list.Parse(c.text);
        EXPECT_EQ(EntriesOf(list), c.expected) << UnicodeString(c.text);
        EXPECT_EQ(list.TokenMode, 0);
    }
}

// Every token becomes an entry with an empty name, and its quotes or brackets stay in the value. A
// closing quote ends a token even with no blank after it ('x y'z gives two tokens). An unclosed
// quote or bracket drops that token and the rest.
TEST(Attribute, ParseTokensReadsBareWordsQuotesAndBrackets) {
    const ParseCase cases[] = {
        {u"root SYSTEM \"file.dtd\"", {{u"", u"root"}, {u"", u"SYSTEM"}, {u"", u"\"file.dtd\""}}},
        {u"[a b] c", {{u"", u"[a b]"}, {u"", u"c"}}},
        {u"'x y'z", {{u"", u"'x y'"}, {u"", u"z"}}},
        {u"a\"b c", {{u"", u"a\"b"}, {u"", u"c"}}},  // a quote inside a word is ordinary
        {u"\"abc", {}},
        {u"a [b c", {{u"", u"a"}}},
        {u" \t", {}},
        {u"x", {{u"", u"x"}}},
    };
    for (const auto& c : cases) {
        TAttribute list;
        list.Set(u"old", u"entry");
        list.ParseTokens(c.text);
        EXPECT_EQ(EntriesOf(list), c.expected) << UnicodeString(c.text);
        EXPECT_EQ(list.TokenMode, 1);
    }
}

// Values are printed in double quotes whatever quote they were read with, and a name without a
// value is printed alone. Parse on the DOCTYPE text keeps each word as a name with an empty value,
// so ToString gives the same text back either way.
TEST(Attribute, ToStringPrintsWhatParseReads) {
    TAttribute list;
    list.Parse(u"a=\"1\" b='x y' flag");
    EXPECT_EQ(list.ToString(), u"a=\"1\" b=\"x y\" flag");

    const UnicodeString doctype = u"root SYSTEM \"file.dtd\"";
    list.ParseTokens(doctype);
    EXPECT_EQ(list.ToString(), doctype);
    list.Parse(doctype);  // how a DOCTYPE line is kept as bare names
    EXPECT_EQ(EntriesOf(list), (Pairs{{u"root", u""}, {u"SYSTEM", u""}, {u"\"file.dtd\"", u""}}));
    EXPECT_EQ(list.ToString(), doctype);
}

// An empty list prints as empty text. In token mode the empty entries add no text of their own,
// yet the expected output still ends with a space after x.
TEST(Attribute, ToStringEscapesValuesAndSkipsEmptyEntries) {
    TAttribute list;
    EXPECT_EQ(list.ToString(), u"");
    list.Set(u"a", u"a&b<c");
    list.Set(u"q", u"'\"");
    EXPECT_EQ(list.ToString(), u"a=\"a&amp;b&lt;c\" q=\"&apos;&quot;\"");

    TAttribute tokens;
    tokens.TokenMode = 1;
    tokens.Set(u"", u"");
    tokens.Set(u"", u"x");
    tokens.Set(u"", u"");
    EXPECT_EQ(tokens.ToString(), u"x ");
}

// Set with an empty name appends each time, while Set with an existing name replaces that name's
// first value in place. Get of a missing name returns empty text. Remove deletes only the first
// matching entry.
TEST(Attribute, SetGetRemoveActOnTheFirstEntryOfAName) {
    TAttribute list;
    list.Set(u"", u"one");
    list.Set(u"", u"two");
    EXPECT_EQ(list.Entries.size(), 2u);
    EXPECT_EQ(list.Get(u""), u"one");
    EXPECT_EQ(list.Get(u"missing"), u"");

    TAttribute named;
    named.Entries = {{u"a", u"1"}, {u"b", u"2"}, {u"a", u"3"}};
    named.Remove(u"a");
    EXPECT_EQ(EntriesOf(named), (Pairs{{u"b", u"2"}, {u"a", u"3"}}));
    named.Remove(u"A");  // names keep their letter case
    named.Set(u"b", u"9");
    EXPECT_EQ(EntriesOf(named), (Pairs{{u"b", u"9"}, {u"a", u"3"}}));
}

// Copy construction and assignment both carry TokenMode and the entries, and the later change to
// the copy leaves the source at two entries.
TEST(Attribute, CopiesAreIndependent) {
    TAttribute source;
    source.ParseTokens(u"a b");
    TAttribute copy(source);
    copy.Set(u"x", u"1");
    EXPECT_EQ(copy.TokenMode, 1);
    EXPECT_EQ(source.Entries.size(), 2u);
    source = copy;
    EXPECT_EQ(source.Entries.size(), 3u);
}

// Each of the five characters <, >, &, ' and " becomes its named entity, and empty input stays
// empty.
TEST(Attribute, EncodeEntitiesReplacesTheFiveSpecialCharacters) {
    EXPECT_EQ(EncodeEntities(u""), u"");
    EXPECT_EQ(EncodeEntities(u"a<b & 'c'"), u"a&lt;b &amp; &apos;c&apos;");
    EXPECT_EQ(EncodeEntities(u"\"x\">"), u"&quot;x&quot;&gt;");
}

// Only these four count as blanks; vertical tab, form feed, no-break space and ideographic space
// do not.
TEST(Attribute, BlanksAreTabLineFeedReturnAndSpace) {
    for (char16_t ch : std::u16string(u"\t\n\r ")) EXPECT_TRUE(TAttribute::IsBlankChar(ch));
    for (char16_t ch : std::u16string(u"\v\f\u00a0\u3000x")) EXPECT_FALSE(TAttribute::IsBlankChar(ch));
}
