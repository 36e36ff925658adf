#include "pdf/PdfDictionaryKeys.h"

#include "pdf/PdfSyntax.h"

TPdfDictionaryKeys::TPdfDictionaryKeys(const UnicodeString& text) : Source(text) {
    // The walk of TPdfSyntax::IsWellFormedDictionary, keeping each pair.
    const int open = TPdfSyntax::DictionaryOpening(text);
    if (open == 0) return;
    // Room for the keys of most dictionaries at once.
    Keys.reserve(16);
    int p = open + 2;
    for (;;) {
        p = TPdfSyntax::SkipSpace(text, p);
        if (p > text.Length()) break;
        if (p + 1 <= text.Length() && text[p] == u'>' && text[p + 1] == u'>') {
            WellFormed = p + 1 == text.Length();
            break;
        }
        if (text[p] != u'/') break;
        const int nameEnd = TPdfSyntax::SkipValue(text, p);
        const int value = TPdfSyntax::SkipSpace(text, nameEnd);
        const int end = TPdfSyntax::SkipValue(text, value);
        if (end == 0) break;
        Keys.push_back({p, nameEnd, value, end});
        p = end;
    }
    if (!WellFormed) Keys.clear();
}

const TPdfDictionaryKeys::TKey* TPdfDictionaryKeys::Find(std::u16string_view key) const {
    const std::u16string_view text = Source.str();
    // From the end: the last occurrence of a key written twice counts.
    for (auto it = Keys.rbegin(); it != Keys.rend(); ++it) {
        const TKey& entry = *it;
        const std::u16string_view name =
            text.substr(static_cast<size_t>(entry.Name - 1), static_cast<size_t>(entry.NameEnd - entry.Name));
        // Most names are written plainly and compare in place; one with an
        // escape is compared decoded, and is never shorter than the key.
        if (name == key) return &entry;
        if (name.size() > key.size() && name.find(u'#') != std::u16string_view::npos &&
            TPdfSyntax::DecodedName(Source, entry.Name).str() == key)
            return &entry;
    }
    return nullptr;
}

int TPdfDictionaryKeys::Position(std::u16string_view key) const {
    const TKey* entry = Find(key);
    return entry == nullptr ? 0 : entry->Name;
}

UnicodeString TPdfDictionaryKeys::ValueOf(std::u16string_view key) const {
    const TKey* entry = Find(key);
    return entry == nullptr ? UnicodeString() : Source.SubString(entry->Value, entry->ValueEnd - entry->Value);
}

bool TPdfDictionaryKeys::IntegerDigits(std::u16string_view key, int& position, int& width) const {
    const TKey* entry = Find(key);
    if (entry == nullptr || entry->ValueEnd - entry->Value > 18) return false;
    for (int p = entry->Value; p < entry->ValueEnd; ++p)
        if (Source[p] < u'0' || Source[p] > u'9') return false;
    position = entry->Value;
    width = entry->ValueEnd - entry->Value;
    return true;
}

bool TPdfDictionaryKeys::IntegerValue(std::u16string_view key, int64_t& value) const {
    int position = 0;
    int width = 0;
    if (!IntegerDigits(key, position, width)) return false;
    value = 0;
    for (int p = position; p < position + width; ++p) value = value * 10 + (Source[p] - u'0');
    return true;
}
