#pragma once
// The keys of one dictionary's text at its own level, read in one walk: a
// reader that looks up several keys of a dictionary (a stream's /Type, /W,
// /Index, /Size, /Filter, /Length, /Prev ...) walks its text once, not once
// per key. Positions are 1-based, as in TPdfSyntax; the text must outlive
// the keys read from it.
//
// What counts as a key is what TPdfSyntax::FindKey finds: names at the
// dictionary's own level, compared with their "#xx" escapes decoded
// ("/Le#6Egth" is "/Length"); names inside nested dictionaries, arrays,
// strings or comments are not keys. A key written more than once is found
// at its last occurrence, as FindKey finds it: readers take the last value
// of a key written twice. A text that is not one well-formed dictionary has
// no keys.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/UnicodeString.h"

class TPdfDictionaryKeys {
public:
    // One key of the dictionary: where its name starts and ends (just after
    // it), where its value starts, and the position just after the value.
    struct TKey {
        int Name = 0;
        int NameEnd = 0;
        int Value = 0;
        int ValueEnd = 0;
    };

    explicit TPdfDictionaryKeys(const UnicodeString& text);
    // Keys are positions in a text kept elsewhere, never in a temporary.
    explicit TPdfDictionaryKeys(UnicodeString&& text) = delete;

    const UnicodeString& Text() const { return Source; }
    // True when the text is one dictionary whose last two characters close
    // it, as TPdfSyntax::IsWellFormedDictionary says.
    bool IsWellFormed() const { return WellFormed; }
    // The last occurrence of key ("/" included); nullptr when absent.
    const TKey* Find(std::u16string_view key) const;
    // The position of key's name, as TPdfSyntax::FindKey gives it; 0 when absent.
    int Position(std::u16string_view key) const;
    // The text of key's value; empty when absent (PdfDictionaryValues::ValueOf).
    UnicodeString ValueOf(std::u16string_view key) const;
    // Where the digits of key's value start and how many there are, when the
    // value is a non-negative integer below 10^18 written directly (as
    // ReadWholeDecimal reads it); false otherwise (PdfDictionaryValues::IntegerDigits).
    bool IntegerDigits(std::u16string_view key, int& position, int& width) const;
    // That integer's value; false as IntegerDigits.
    bool IntegerValue(std::u16string_view key, int64_t& value) const;

private:
    const UnicodeString& Source;
    bool WellFormed = false;
    std::vector<TKey> Keys;
};
