/*
 * Tests TPdfDictionary, the std::string dictionary reader, against fixed expectations. Find and
 * ValueOf look up single keys. FindAll returns every occurrence as TKey offsets into the text.
 * IntegerValue and IntegerKey read integers. TPdfLexer::IsName confirms that a found key's Name
 * offset points at a name equal to the key once decoded.
 */
#include "pdf/PdfDictionary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/PdfLexer.h"

namespace {

struct TKeyCase {
    const char* name;
    const char* dictionary;
    const char* key;
    // The value's text; nullptr when the key is not one of the dictionary's own.
    const char* value;
    // Expected IsWellFormed result, stated outright for each case rather than taken from another
    // reader.
    bool wellFormed;
};

// Each key is found at its own level with its whole value; a key written
// more than once at its last occurrence, as readers take it.
TEST(PdfDictionary, FindsTheDictionarysOwnKeys) {
    // One stray byte before << still counts as well-formed and the key is found, two bytes do not;
    // a dictionary left open, one with a dangling key or with text after its end is not
    // well-formed either, and no value is reported.
    const TKeyCase cases[] = {
        {"plain", "<</Type/XRef/Length 12>>", "/Length", "12", true},
        {"escaped", "<</Le#6Egth 12>>", "/Length", "12", true},
        {"escaped in lower case", "<</Le#6egth 12>>", "/Length", "12", true},
        {"escape that is no escape", "<</Le#6Xgth 12>>", "/Length", nullptr, true},
        {"longer name", "<</LengthX 5/Length 6>>", "/Length", "6", true},
        {"shorter name", "<</Len 5>>", "/Length", nullptr, true},
        {"last of three", "<</Length 5/Le#6Egth 6/Length 7>>", "/Length", "7", true},
        {"last written with an escape", "<</Length 5/Le#6Egth 6>>", "/Length", "6", true},
        {"reference", "<</Length 7 0 R/Size 3>>", "/Length", "7 0 R", true},
        {"nested dictionary", "<</DecodeParms<</Length 5>>/Size 3>>", "/Length", nullptr, true},
        {"nested value", "<</DecodeParms<</Columns 5>>/Size 3>>", "/DecodeParms", "<</Columns 5>>", true},
        {"array", "<</Kids[/Length 5]/Size 3>>", "/Length", nullptr, true},
        {"literal string", "<</Title(a\\)/Length 5)/Size 3>>", "/Length", nullptr, true},
        {"hex string", "<</ID<2F4C656E677468>/Length 4>>", "/Length", "4", true},
        {"comment", "<</Size 3 % /Length 5\n>>", "/Length", nullptr, true},
        {"after a comment", "<</Size 3 % a note\n/Length 5>>", "/Length", "5", true},
        {"one byte before the dictionary", "x<</Length 5>>", "/Length", "5", true},
        {"not closed", "<</Length 5", "/Length", nullptr, false},
        {"key without value", "<</Size 3/Length>>", "/Size", nullptr, false},
        {"text after the end", "<</Length 5>> x", "/Length", nullptr, false},
        {"two bytes before the dictionary", "xy<</Length 5>>", "/Length", nullptr, false},
    };
    for (const TKeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.dictionary;
        const TPdfDictionary keys(text);
        EXPECT_EQ(keys.IsWellFormed(), c.wellFormed);
        if (c.value == nullptr) {
            // Both Find and ValueOf are tested as booleans, so each gives an empty result for a
            // key not found.
            EXPECT_FALSE(keys.Find(c.key));
            EXPECT_FALSE(keys.ValueOf(c.key));
        } else {
            EXPECT_EQ(keys.ValueOf(c.key), c.value);
            // Name is an offset into the text and IsName compares the decoded name standing there,
            // so in the escaped cases /Le#6Egth still matches /Length.
            EXPECT_TRUE(TPdfLexer(text).IsName(keys.Find(c.key)->Name, c.key)) << "found where its name stands";
        }
    }
}

TEST(PdfDictionary, EveryOccurrenceInOrder) {
    const std::string text = "<</PageMode/A/Pages 2 0 R/Page#4Dode 5 0 R/PageMode[/B]>>";
    std::vector<std::string> values;
    // Value and ValueEnd bound the value's text, end excluded, so their difference is its length.
    for (const TPdfDictionary::TKey& key : TPdfDictionary(text).FindAll("/PageMode"))
        values.push_back(text.substr(key.Value, key.ValueEnd - key.Value));
    // /Pages is left out and /Page#4Dode counted, so matching is on whole decoded names; the three
    // results keep text order, each with its own value.
    EXPECT_EQ(values, (std::vector<std::string>{"/A", "5 0 R", "[/B]"}));
}

TEST(PdfDictionary, IntegerValues) {
    const std::string text = "<</Size 12/Prev 0012/W[1 2 1]/N 1.5/Root 3 0 R/Big 1234567890123456789>>";
    const TPdfDictionary keys(text);
    EXPECT_EQ(keys.IntegerValue("/Size"), 12);
    // IntegerKey gives the whole TKey, so the digits can be read back as written, zeros included.
    const std::optional<TPdfDictionary::TKey> prev = keys.IntegerKey("/Prev");
    ASSERT_TRUE(prev);
    EXPECT_EQ(text.substr(prev->Value, prev->ValueEnd - prev->Value), "0012");
    // An array, a real, a reference, a 19-digit number and an absent key all give an empty
    // optional.
    for (const char* key : {"/W", "/N", "/Root", "/Big", "/Absent"}) EXPECT_FALSE(keys.IntegerValue(key)) << key;
}

}  // namespace
