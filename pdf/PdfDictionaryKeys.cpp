#include "pdf/PdfDictionaryKeys.h"

#include "pdf/PdfDecimal.h"
#include "pdf/PdfSyntax.h"

namespace {

// Eighteen digits: any such number fits the 64-bit values read.
constexpr int64_t kLargestInteger = 999'999'999'999'999'999;

}  // namespace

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
    if (entry == nullptr) return false;
    const std::u16string_view value =
        std::u16string_view(Source.str())
            .substr(static_cast<size_t>(entry->Value - 1), static_cast<size_t>(entry->ValueEnd - entry->Value));
    const std::optional<TPdfDecimal> number = ReadWholeDecimal(value, kLargestInteger);
    if (!number || number->TooLarge) return false;
    position = entry->Value;
    width = number->Width;
    return true;
}

bool TPdfDictionaryKeys::IntegerValue(std::u16string_view key, int64_t& value) const {
    int position = 0;
    int width = 0;
    if (!IntegerDigits(key, position, width)) return false;
    const std::u16string_view digits =
        std::u16string_view(Source.str()).substr(static_cast<size_t>(position - 1), static_cast<size_t>(width));
    value = ReadWholeDecimal(digits, kLargestInteger)->Value;
    return true;
}
