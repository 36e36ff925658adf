/*
 * Reads one dictionary's text once into a list of key spans (name start and end, value start and
 * end) found by a TPdfLexer walk, then answers each lookup from that list. Find scans the list
 * from its end through Matches; ValueOf and the integer reads cut Source at the span found. A walk
 * that stops before a ">>" made of the text's last two bytes leaves the list empty, so every
 * lookup then gives nothing.
 */
#include "pdf/PdfDictionary.h"

#include "pdf/PdfDecimal.h"
#include "pdf/PdfLexer.h"

namespace {

// Any number below this fits the 64-bit values read.
constexpr int64_t kLargestInteger = 999'999'999'999'999'999;

}  // namespace

std::optional<size_t> TPdfDictionary::Opening(std::string_view text) {
    if (text.substr(0, 2) == "<<") return 0;
    // The size check keeps a two-byte text such as "x<" from being taken; " <<" gives 1.
    if (text.size() >= 3 && text.substr(1, 2) == "<<") return 1;
    return std::nullopt;
}

TPdfDictionary::TPdfDictionary(std::string_view text) : Source(text) {
    const std::optional<size_t> open = Opening(text);
    if (!open) return;
    const TPdfLexer lexer(text);
    // Room for the keys of most dictionaries at once.
    Keys.reserve(16);
    // Keys start just past the "<<": with one leading byte, open is 1 and the walk starts at 3.
    for (size_t p = *open + 2;;) {
        p = lexer.SkipSpace(p);
        if (p >= text.size()) break;
        if (lexer.HasAt(p, ">>")) {
            // For "<</A 1>>" (8 bytes) the ">>" stands at 6, and 6 + 2 == 8; any byte after the
            // close leaves the dictionary malformed.
            WellFormed = p + 2 == text.size();
            break;
        }
        // Anything but a name where a key must stand ends the walk with WellFormed still false.
        if (lexer.At(p) != '/') break;
        const size_t nameEnd = lexer.NameEnd(p);
        const size_t value = lexer.SkipSpace(nameEnd);
        const std::optional<size_t> end = lexer.ValueEnd(value);
        if (!end) break;
        Keys.push_back({p, nameEnd, value, *end});
        p = *end;
    }
    // Keys read before a fault are dropped, so lookups never see a partial dictionary.
    if (!WellFormed) Keys.clear();
}

bool TPdfDictionary::Matches(const TKey& entry, std::string_view key) const {
    const std::string_view name = Source.substr(entry.Name, entry.NameEnd - entry.Name);
    // Most names are written plainly and compare in place; one with an
    // escape is compared decoded, and is never shorter than the key.
    if (name == key) return true;
    // "/Le#6Egth" is 9 bytes against "/Length"'s 7, so only names longer than the key and holding
    // "#" pay for decoding.
    return name.size() > key.size() && name.find('#') != std::string_view::npos &&
           TPdfLexer(Source).DecodedName(entry.Name) == key;
}

std::optional<TPdfDictionary::TKey> TPdfDictionary::Find(std::string_view key) const {
    // From the end: the last occurrence of a key written twice counts.
    for (auto it = Keys.rbegin(); it != Keys.rend(); ++it)
        if (Matches(*it, key)) return *it;
    return std::nullopt;
}

std::vector<TPdfDictionary::TKey> TPdfDictionary::FindAll(std::string_view key) const {
    std::vector<TKey> found;
    for (const TKey& entry : Keys)
        if (Matches(entry, key)) found.push_back(entry);
    return found;
}

std::optional<std::string_view> TPdfDictionary::ValueOf(std::string_view key) const {
    const std::optional<TKey> entry = Find(key);
    if (!entry) return std::nullopt;
    return Source.substr(entry->Value, entry->ValueEnd - entry->Value);
}

std::optional<TPdfDictionary::TKey> TPdfDictionary::IntegerKey(std::string_view key) const {
    const std::optional<TKey> entry = Find(key);
    if (!entry) return std::nullopt;
    // The whole span from Value to ValueEnd must read as the number, so a reference such as "5 0
    // R" fails here.
    const std::optional<TPdfDecimal> number =
        ReadWholeDecimal(Source.substr(entry->Value, entry->ValueEnd - entry->Value), kLargestInteger);
    if (!number || number->TooLarge) return std::nullopt;
    return entry;
}

std::optional<int64_t> TPdfDictionary::IntegerValue(std::string_view key) const {
    const std::optional<TKey> entry = IntegerKey(key);
    if (!entry) return std::nullopt;
    // IntegerKey accepted this same span under the same limit, so the read holds a value.
    return ReadWholeDecimal(Source.substr(entry->Value, entry->ValueEnd - entry->Value), kLargestInteger)->Value;
}
