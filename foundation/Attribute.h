#pragma once
// The attribute list of a tree node: ordered name/value pairs written the XML
// way (name="value", items separated by blanks), or bare tokens such as the
// words of a DOCTYPE line.

#include <cstdint>
#include <vector>

#include "platform/UnicodeString.h"

namespace orvik::file {

// The text with & < > ' " replaced by their XML entity references.
UnicodeString EncodeEntities(const UnicodeString& text);

class TAttribute {
public:
    struct TEntry {
        UnicodeString Name;  // empty for a bare token
        UnicodeString Value;
    };

    TAttribute() = default;
    TAttribute(const TAttribute&) = default;
    TAttribute& operator=(const TAttribute&) = default;
    virtual ~TAttribute() = default;

    // Replaces the value of the first entry of a non-empty name, else appends.
    void Set(const UnicodeString& name, const UnicodeString& value);
    // Value of the first entry of that name; empty when there is none.
    UnicodeString Get(const UnicodeString& name) const;
    // Removes the first entry of that name, if any.
    void Remove(const UnicodeString& name);

    // Replace all entries by the name/value items (TokenMode 0) or the bare
    // tokens (TokenMode 1) read from the text. Malformed items are dropped.
    void Parse(const UnicodeString& text);
    void ParseTokens(const UnicodeString& text);

    // The list as attribute text, entries separated by one SPACE.
    UnicodeString ToString() const;

    // TAB, LF, CR and SPACE: the blanks between items.
    static bool IsBlankChar(char16_t ch);

    // Reading steps of the parsers. Positions are 1-based; last is the
    // position of the text's last character; position is advanced.
    void ParseItem(const UnicodeString& text, int last, int& position);
    bool ParseQuotedValue(const UnicodeString& text, int last, int& position, UnicodeString& value) const;
    void ParseToken(const UnicodeString& text, int last, int& position);

    uint8_t TokenMode = 0;  // 1: print the entries as bare tokens
    std::vector<TEntry> Entries;

private:
    static void SkipBlanks(const UnicodeString& text, int last, int& position);
    std::vector<TEntry>::iterator FindEntry(const UnicodeString& name);
    std::vector<TEntry>::const_iterator FindEntry(const UnicodeString& name) const;
};

}  // namespace orvik::file
