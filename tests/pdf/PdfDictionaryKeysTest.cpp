/*
 * Tests TPdfDictionaryKeys, a key index over UnicodeString dictionary text. It is checked against
 * TPdfSyntax, case by case, on well-formedness and on where each key stands. Its own results are
 * then checked directly: values found by Find and ValueOf, and integer reads through IntegerValue
 * and IntegerDigits.
 */
#include "pdf/PdfDictionaryKeys.h"

#include <gtest/gtest.h>

#include "pdf/PdfSyntax.h"

namespace {

// One dictionary text, the key to look up in it and the value expected; name labels the case
// through SCOPED_TRACE.
struct TKeyCase {
    const char* name;
    const char* dictionary;
    const char16_t* key;
    // The value's text; nullptr when the key is not one of the dictionary's own.
    const char* value;
};

// Each key is found where TPdfSyntax::FindKey finds it, with its whole value;
// a key written more than once at its last occurrence, as readers take it.
TEST(PdfDictionaryKeys, FindsTheDictionarysOwnKeys) {
    // An escape is # plus two hex digits, so #6E and #6e both decode to n, while #6X leaves a name
    // unlike /Length; keys inside nested dictionaries, arrays, strings or comments are not the
    // outer dictionary's own.
    const TKeyCase cases[] = {
        {"plain", "<</Type/XRef/Length 12>>", u"/Length", "12"},
        {"escaped", "<</Le#6Egth 12>>", u"/Length", "12"},
        {"escaped in lower case", "<</Le#6egth 12>>", u"/Length", "12"},
        {"escape that is no escape", "<</Le#6Xgth 12>>", u"/Length", nullptr},
        {"longer name", "<</LengthX 5/Length 6>>", u"/Length", "6"},
        {"shorter name", "<</Len 5>>", u"/Length", nullptr},
        {"last of three", "<</Length 5/Le#6Egth 6/Length 7>>", u"/Length", "7"},
        {"last written with an escape", "<</Length 5/Le#6Egth 6>>", u"/Length", "6"},
        {"reference", "<</Length 7 0 R/Size 3>>", u"/Length", "7 0 R"},
        {"nested dictionary", "<</DecodeParms<</Length 5>>/Size 3>>", u"/Length", nullptr},
        {"nested value", "<</DecodeParms<</Columns 5>>/Size 3>>", u"/DecodeParms", "<</Columns 5>>"},
        {"array", "<</Kids[/Length 5]/Size 3>>", u"/Length", nullptr},
        {"literal string", "<</Title(a\\)/Length 5)/Size 3>>", u"/Length", nullptr},
        {"hex string", "<</ID<2F4C656E677468>/Length 4>>", u"/Length", "4"},
        {"comment", "<</Size 3 % /Length 5\n>>", u"/Length", nullptr},
        {"after a comment", "<</Size 3 % a note\n/Length 5>>", u"/Length", "5"},
        {"not closed", "<</Length 5", u"/Length", nullptr},
        {"key without value", "<</Size 3/Length>>", u"/Size", nullptr},
        {"text after the end", "<</Length 5>> x", u"/Length", nullptr},
    };
    for (const TKeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const UnicodeString text = UnicodeString::FromAscii(c.dictionary);
        const TPdfDictionaryKeys keys(text);
        // Nothing is fixed here: the index must agree with TPdfSyntax on well-formedness and on
        // the key's position, so a split between the two readers shows even where both report the
        // key absent.
        EXPECT_EQ(keys.IsWellFormed(), TPdfSyntax::IsWellFormedDictionary(text));
        EXPECT_EQ(keys.Position(c.key), TPdfSyntax::FindKey(text, c.key));
        if (c.value == nullptr) {
            EXPECT_EQ(keys.Find(c.key), nullptr);
            // An absent key gives a null Find and an empty ValueOf rather than any failure.
            EXPECT_TRUE(keys.ValueOf(c.key).IsEmpty());
        } else {
            EXPECT_EQ(keys.ValueOf(c.key), UnicodeString::FromAscii(c.value));
        }
    }
}

TEST(PdfDictionaryKeys, IntegerValues) {
    const UnicodeString text = u"<</Size 12/Prev 0012/W[1 2 1]/N 1.5/Root 3 0 R/Big 1234567890123456789>>";
    const TPdfDictionaryKeys keys(text);
    // Zeroed first so a failed read cannot be mistaken for a leftover value.
    int64_t value = 0;
    int position = 0;
    int width = 0;
    ASSERT_TRUE(keys.IntegerValue(u"/Size", value));
    EXPECT_EQ(value, 12);
    // IntegerDigits reports the digits as written, so leading zeros survive: position and width
    // pick out 0012 where the integer read would give 12.
    ASSERT_TRUE(keys.IntegerDigits(u"/Prev", position, width));
    EXPECT_EQ(text.SubString(position, width), u"0012");
    // An array, a real, a reference, an absent key and a 19-digit number all fail;
    // 1234567890123456789 is refused although it fits in int64_t.
    for (const char16_t* key : {u"/W", u"/N", u"/Root", u"/Big", u"/Absent"})
        EXPECT_FALSE(keys.IntegerValue(key, value)) << UnicodeString(key);
}

}  // namespace
