#include "pdf/PdfTextSearch.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "pdf/PdfDecimal.h"
#include "pdf/PdfDictionary.h"
#include "pdf/PdfLexer.h"
#include "pdf/PdfObjectWindow.h"

namespace PdfTextSearch {

std::optional<int64_t> FindFileHeader(const TSplicedFile& file, int64_t within) {
    const int64_t size = std::min<int64_t>(file.FileSize(), within + 4);
    if (size < 5) return std::nullopt;
    const uint8_t* bytes = file.FileBytes(0, size);
    const void* hit = memmem(bytes, static_cast<size_t>(size), "%PDF-", 5);
    if (hit == nullptr) return std::nullopt;
    return static_cast<const uint8_t*>(hit) - bytes;
}

std::optional<int64_t> FindHeaderLine(const TSplicedFile& file, std::string_view header) {
    const auto length = static_cast<int64_t>(header.size());
    if (header.empty() || file.LoadedSize() < 2) return std::nullopt;
    // The one search that reads the whole file, a window at a time: a match
    // with the line ends around it lies whole in some window.
    const int64_t overlap = length + 1;
    // An object written again by an update has the same header line: the
    // last one in the file is the current one.
    std::optional<int64_t> found;
    file.ScanLoaded(std::max(PdfLimits::ScanWindow, 2 * overlap), overlap,
                    [&](int64_t position, const uint8_t* data, int64_t size, bool) {
                        for (int64_t from = 1; from < size;) {
                            const void* hit =
                                memmem(data + from, static_cast<size_t>(size - from), header.data(), header.size());
                            if (hit == nullptr) break;
                            const int64_t at = static_cast<const uint8_t*>(hit) - data;
                            const int64_t after = at + length;
                            if (after < size && (data[at - 1] == 13 || data[at - 1] == 10) &&
                                (data[after] == 13 || data[after] == 10))
                                found = position + at;
                            from = at + 1;
                        }
                        return true;
                    });
    return found;
}

std::optional<TPlacedDictionary> DictionaryOnNextLine(const TSplicedFile& file, int64_t position) {
    using PdfObjectWindow::NextNonBlank;
    const std::vector<uint8_t> window = file.Window(position, PdfLimits::ObjectWindow);
    const std::string_view bytes(reinterpret_cast<const char*>(window.data()), window.size());
    const std::optional<size_t> header = NextNonBlank(window, 0);
    const size_t lineEnd = header ? bytes.find_first_of("\r\n", *header) : std::string_view::npos;
    const std::optional<size_t> start =
        lineEnd == std::string_view::npos ? std::nullopt : NextNonBlank(window, lineEnd + 1);
    if (!start) return std::nullopt;
    const std::optional<std::string_view> text = TPdfLexer(window).DictionaryText(*start);
    if (!text) return std::nullopt;
    return TPlacedDictionary{std::string(*text), position + static_cast<int64_t>(*start)};
}

TPdfResult<TSearchedCatalog> LocateCatalog(const TSplicedFile& file, int64_t position) {
    const TPdfPlace where{"no cross-reference data", std::nullopt, position};
    const auto refused = [&](TPdfRefusalKind kind, const std::string& detail) {
        return TPdfRefusal::At(kind, where, detail);
    };
    std::optional<TPlacedDictionary> trailer = DictionaryOnNextLine(file, position);
    if (!trailer) return refused(TPdfRefusalKind::BrokenXref, "no trailer dictionary either");
    const std::string& dictionary = trailer->Text;
    // The key among the dictionary's own, however written; else, as a text
    // search finds it, followed by one separator.
    size_t value = 0;
    if (const std::optional<TPdfDictionary::TKey> root = TPdfDictionary(dictionary).Find("/Root")) {
        value = root->Value;
    } else {
        const size_t at = dictionary.find("/Root");
        if (at == std::string::npos) return refused(TPdfRefusalKind::BrokenXref, "no /Root there");
        value = at + 6;
    }
    const std::optional<TPdfDecimal> number =
        ReadDecimal(dictionary, value, PdfLimits::LargestObjectNumber, TPdfBytes::Whole);
    if (!number || number->TooLarge || number->Value == 0)
        return refused(TPdfRefusalKind::BrokenXref, "/Root unreadable");
    // The header line is the reference's text up to its "R", and "obj":
    // "/Root 12 0 R" gives "12 0 obj", blanks as the reference has them.
    const size_t r = dictionary.find('R', value);
    if (r == std::string::npos) return refused(TPdfRefusalKind::BrokenXref, "/Root unreadable");
    const std::optional<int64_t> header = FindHeaderLine(file, dictionary.substr(value, r - value) + "obj");
    if (!header)
        return refused(TPdfRefusalKind::NoCatalog, "no header line of object " + std::to_string(number->Value));
    TXrefEntry catalog;
    catalog.ObjectNumber = static_cast<int32_t>(number->Value);
    catalog.Offset = *header;
    return TSearchedCatalog{catalog, std::move(*trailer)};
}

}  // namespace PdfTextSearch
