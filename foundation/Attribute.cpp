#include "foundation/Attribute.h"

#include <algorithm>

namespace orvik::file {

UnicodeString EncodeEntities(const UnicodeString& text) {
    UnicodeString result;
    result.str().reserve(text.str().size());
    for (char16_t ch : text.str()) {
        switch (ch) {
            case u'&': result += u"&amp;"; break;
            case u'<': result += u"&lt;"; break;
            case u'>': result += u"&gt;"; break;
            case u'\'': result += u"&apos;"; break;
            case u'"': result += u"&quot;"; break;
            default: result += ch; break;
        }
    }
    return result;
}

bool TAttribute::IsBlankChar(char16_t ch) { return ch == u'\t' || ch == u'\n' || ch == u'\r' || ch == u' '; }

std::vector<TAttribute::TEntry>::iterator TAttribute::FindEntry(const UnicodeString& name) {
    return std::find_if(Entries.begin(), Entries.end(), [&](const TEntry& e) { return e.Name == name; });
}

std::vector<TAttribute::TEntry>::const_iterator TAttribute::FindEntry(const UnicodeString& name) const {
    return std::find_if(Entries.begin(), Entries.end(), [&](const TEntry& e) { return e.Name == name; });
}

void TAttribute::Set(const UnicodeString& name, const UnicodeString& value) {
    if (!name.IsEmpty()) {
        auto entry = FindEntry(name);
        if (entry != Entries.end()) {
            entry->Value = value;
            return;
        }
    }
    Entries.push_back({name, value});
}

UnicodeString TAttribute::Get(const UnicodeString& name) const {
    auto entry = FindEntry(name);
    return entry == Entries.end() ? UnicodeString() : entry->Value;
}

void TAttribute::Remove(const UnicodeString& name) {
    auto entry = FindEntry(name);
    if (entry != Entries.end()) Entries.erase(entry);
}

void TAttribute::SkipBlanks(const UnicodeString& text, int last, int& position) {
    while (position <= last && IsBlankChar(text[position])) ++position;
}

// Every step consumes at least one character (a name, an "=", a quoted value
// or blanks), so the loops end; the last character of the text is read too.
void TAttribute::Parse(const UnicodeString& text) {
    Entries.clear();
    const int last = text.Length();
    int position = 1;
    while (position <= last) ParseItem(text, last, position);
    TokenMode = 0;
}

void TAttribute::ParseTokens(const UnicodeString& text) {
    Entries.clear();
    const int last = text.Length();
    int position = 1;
    while (position <= last) ParseToken(text, last, position);
    TokenMode = 1;
}

void TAttribute::ParseItem(const UnicodeString& text, int last, int& position) {
    SkipBlanks(text, last, position);
    if (position > last) return;
    const int start = position;
    while (position <= last && !IsBlankChar(text[position]) && text[position] != u'=') ++position;
    const UnicodeString name = text.SubString(start, position - start);

    UnicodeString value;
    if (position <= last && !ParseQuotedValue(text, last, position, value))
        return;  // no usable value: drop the item, go on where the value step stopped
    if (!name.IsEmpty()) Set(name, value);
}

// An "=" must be followed by a quoted value; without "=" the item has no value
// and the position stays on the character that begins the next item.
bool TAttribute::ParseQuotedValue(const UnicodeString& text, int last, int& position, UnicodeString& value) const {
    value = UnicodeString();
    SkipBlanks(text, last, position);
    if (position > last || text[position] != u'=') return true;
    ++position;
    SkipBlanks(text, last, position);
    if (position > last) return false;
    const char16_t quote = text[position];
    if (quote != u'"' && quote != u'\'') return false;  // unquoted value: reading goes on at its first character
    ++position;

    UnicodeString collected;
    for (; position <= last; ++position) {
        const char16_t ch = text[position];
        if (ch != quote) {
            collected += ch;
        } else if (!collected.IsEmpty() && collected[collected.Length()] == u'\\') {
            collected[collected.Length()] = quote;  // \" stands for the quote itself
        } else {
            ++position;
            value = collected;
            return true;
        }
    }
    return false;  // no closing quote: the rest of the text is consumed
}

void TAttribute::ParseToken(const UnicodeString& text, int last, int& position) {
    SkipBlanks(text, last, position);
    if (position > last) return;
    const int start = position;
    const char16_t first = text[position];
    if (first == u'"' || first == u'\'' || first == u'[') {
        const int close = text.Pos(first == u'[' ? u']' : first, start + 1);
        if (close == 0) {
            position = last + 1;  // unterminated: drop it and end the reading
            return;
        }
        position = close + 1;
    } else {
        while (position <= last && !IsBlankChar(text[position])) ++position;
    }
    Entries.push_back({UnicodeString(), text.SubString(start, position - start)});
}

UnicodeString TAttribute::ToString() const {
    UnicodeString result;
    for (const TEntry& entry : Entries) {
        if (!result.IsEmpty()) result += u' ';
        if (TokenMode == 1) {
            result += entry.Value;
            continue;
        }
        result += entry.Name;
        if (!entry.Value.IsEmpty()) result += u"=\"" + EncodeEntities(entry.Value) + u"\"";
    }
    return result;
}

}  // namespace orvik::file
