/*
 * Finds where an object's value starts in a window of bytes read at the object's offset, and
 * recovers that object's dictionary text. The header's object number is always checked, and its
 * generation only when one is asked for. DictionaryAt tries the window it is given first, and
 * reads the file again through growing windows only when the dictionary does not close there.
 */
#include "pdf/PdfObjectWindow.h"

#include <algorithm>

#include "pdf/PdfDecimal.h"
#include "pdf/PdfLexer.h"

namespace PdfObjectWindow {

std::optional<size_t> NextNonBlank(const TBytes& window, size_t p) {
    p = TPdfLexer(window).SkipLineWhite(p);
    if (p >= window.size()) return std::nullopt;
    return p;
}

std::optional<size_t> ValueAfterHeader(const TBytes& window, int32_t objectNumber, int64_t generation) {
    const TPdfLexer lexer(window);
    // Line white space before the header, as the text search reads it.
    const std::optional<size_t> first = NextNonBlank(window, 0);
    if (!first) return std::nullopt;
    // The object number is read with the largest object number as its bound. A number that is too
    // large, or that differs, means the header belongs to another object.
    const std::optional<TPdfDecimal> number = ReadDecimal(window, *first, PdfLimits::LargestObjectNumber);
    if (!number || number->TooLarge || number->Value != objectNumber) return std::nullopt;
    if (generation >= 0) {
        // The generation's digits start after the number's width and any white space. A negative
        // generation skips this check.
        const size_t at = lexer.SkipWhite(*first + static_cast<size_t>(number->Width));
        const std::optional<TPdfDecimal> found = ReadDecimal(window, at, 65535);
        if (!found || found->TooLarge || found->Value != generation) return std::nullopt;
    }
    const std::optional<size_t> keywordEnd = lexer.AfterObjectHeader(*first);
    if (!keywordEnd) return std::nullopt;
    return lexer.SkipSpace(*keywordEnd);
}

std::optional<size_t> DictionaryAfterHeader(const TBytes& window, int32_t objectNumber, int64_t generation) {
    const std::optional<size_t> open = ValueAfterHeader(window, objectNumber, generation);
    if (!open || !TPdfLexer(window).HasAt(*open, "<<")) return std::nullopt;
    return open;
}

std::string DictionaryAt(const TSplicedFile& file, const TBytes& window, int64_t windowPosition,
                         std::optional<size_t> start) {
    if (!start) return {};
    if (const std::optional<std::string_view> text = TPdfLexer(window).DictionaryText(*start))
        return std::string(*text);
    const int64_t position = windowPosition + static_cast<int64_t>(*start);
    // Retries never read past the edited file's end or beyond the longest dictionary. When the
    // given window already reaches that far, the loop does not run and the result is empty.
    const int64_t limit = std::min<int64_t>(file.EditedSize() - position, PdfLimits::LongestDictionary);
    for (int64_t size = std::max<int64_t>(1, static_cast<int64_t>(window.size() - *start)); size < limit;) {
        // Each retry doubles the size read from the dictionary's own position. With start 10 in a
        // 4096-byte window, it reads 8172, then 16344 bytes, and so on up to the limit.
        size = std::min(size * 2, limit);
        const TBytes longer = file.Window(position, size);
        if (const std::optional<std::string_view> text = TPdfLexer(longer).DictionaryText(0)) return std::string(*text);
    }
    return {};
}

}  // namespace PdfObjectWindow
