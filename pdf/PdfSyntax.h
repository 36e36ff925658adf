#pragma once
// Just enough PDF token syntax to walk one dictionary's text: where a value
// ends, where a key stands at the dictionary's own level, and whether the
// text is one well-formed dictionary. Positions are 1-based; 0 is failure.

#include <optional>
#include <vector>

#include "pdf/PdfDecimal.h"
#include "pdf/PdfScanner.h"
#include "platform/UnicodeString.h"

class TPdfSyntax {
public:
    static bool IsWhite(char16_t ch) { return TPdfScanner::IsPdfWhite(ch); }
    static bool IsDelimiter(char16_t ch) { return TPdfScanner::IsDelimiter(ch); }
    static bool IsRegular(char16_t ch) { return !IsWhite(ch) && !IsDelimiter(ch); }

    // First position at or after pos that is neither white space nor inside
    // a comment; Length() + 1 when the text ends first.
    static int SkipSpace(const UnicodeString& text, int pos);
    // Position just after the value (name, number, keyword, reference
    // "n g R", string, array, dictionary) that starts at pos; 0 when there is
    // no complete value there.
    static int SkipValue(const UnicodeString& text, int pos);
    // Position of "<<" that opens the dictionary text (at 1, or at 2 behind
    // one leading character); 0 when it does not open there.
    static int DictionaryOpening(const UnicodeString& text);
    // True when the text is one dictionary whose last two characters close it.
    static bool IsWellFormedDictionary(const UnicodeString& text);
    // Position of key among the dictionary's own keys (not in nested values
    // or strings); 0 when absent or when the text is not well formed. Keys
    // compare as names: "/Page#4Dode" is the key "/PageMode". A key written
    // more than once is found at its last occurrence, whose value readers take.
    static int FindKey(const UnicodeString& text, const UnicodeString& key);
    // Every position of key among the dictionary's own keys, in order; none
    // when the text is not well formed. One walk over the text.
    static std::vector<int> FindKeys(const UnicodeString& text, const UnicodeString& key);
    // Position of the value that follows the key (or any name) at pos: after
    // the name, which may be written with "#xx" escapes, and any white space.
    static int ValueAfterKey(const UnicodeString& text, int pos);
    // The name that starts at pos ("/" included) with its "#xx" escapes
    // decoded; empty when no name starts there.
    static UnicodeString DecodedName(const UnicodeString& text, int pos);
    // True when the name at pos is the given one ("/" included), escapes decoded.
    static bool IsName(const UnicodeString& text, int pos, const UnicodeString& name);
    // The reference "n g R" at pos: its first number, the position of its
    // "R"; false when no reference stands there.
    static bool ReadReference(const UnicodeString& text, int pos, int64_t& number, int& rPosition);
    // The same with the reference's generation: its value, or INT64_MAX when
    // it has more digits than that holds.
    static bool ReadReference(const UnicodeString& text, int pos, int64_t& number, int64_t& generation, int& rPosition);
    // The decimal number whose digits start at pos, of at most bound, as
    // ReadDecimal reads it from a whole text; nothing when none stands there.
    static std::optional<TPdfDecimal> NumberAt(const UnicodeString& text, int pos, int64_t bound);

private:
    static int SkipValueAt(const UnicodeString& text, int pos, int depth);
    static int SkipContainer(const UnicodeString& text, int pos, int depth, bool dictionary);
    static int SkipLiteralString(const UnicodeString& text, int pos);
    static int SkipHexString(const UnicodeString& text, int pos);
    static int SkipDigits(const UnicodeString& text, int pos);
};
