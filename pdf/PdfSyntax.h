#pragma once
// Just enough PDF token syntax to walk one dictionary's text: where a value
// ends, where a key stands at the dictionary's own level, and whether the
// text is one well-formed dictionary. Positions are 1-based; 0 is failure.

#include "platform/UnicodeString.h"

class TPdfSyntax {
public:
    static bool IsWhite(char16_t ch);
    static bool IsDelimiter(char16_t ch);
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
    // or strings); 0 when absent or when the text is not well formed.
    static int FindKey(const UnicodeString& text, const UnicodeString& key);
    // The reference "n g R" at pos: its first number, the position of its
    // "R"; false when no reference stands there.
    static bool ReadReference(const UnicodeString& text, int pos, int64_t& number, int& rPosition);

private:
    static int SkipValueAt(const UnicodeString& text, int pos, int depth);
    static int SkipContainer(const UnicodeString& text, int pos, int depth, bool dictionary);
    static int SkipLiteralString(const UnicodeString& text, int pos);
    static int SkipHexString(const UnicodeString& text, int pos);
    static int SkipDigits(const UnicodeString& text, int pos);
};
