#include "pdf/LinearizationClaim.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "pdf/PdfDecimal.h"
#include "pdf/PdfDictionary.h"
#include "pdf/PdfLexer.h"
#include "pdf/PdfLimits.h"
#include "pdf/PdfObjectWindow.h"

namespace {

using PdfChars::IsDigit;
using PdfChars::IsRegular;

// qpdf looks for the linearization dictionary's header within this many
// bytes, as the standard places it there.
constexpr size_t kHeadBytes = 1024;
// Bytes that the tokens "N G obj <<" take at the least, blanks between them.
constexpr size_t kHeaderRoom = 64;

// An integer token at p: a sign, digits, and (strict) nothing regular
// right after them; its value (nothing when too large for a position) and
// the position after it. Not strict, letters may follow the digits, as some
// readers read "0obj".
struct TInteger {
    std::optional<int64_t> Value;
    size_t End = 0;
};
std::optional<TInteger> IntegerAt(std::string_view bytes, size_t p, bool strict) {
    const TPdfLexer lexer(bytes);
    const bool negative = lexer.At(p) == '-';
    const size_t digits = p + ((lexer.At(p) == '+' || negative) ? 1 : 0);
    const size_t end = digits + lexer.DigitCount(digits);
    if (end == digits || end >= bytes.size() || lexer.At(end) == '.' || (strict && IsRegular(lexer.At(end))))
        return std::nullopt;
    const std::optional<TPdfDecimal> number = ReadDecimal(bytes, digits, PdfLimits::LargestPosition, TPdfBytes::Whole);
    TInteger integer;
    integer.End = end;
    if (number && !number->TooLarge) integer.Value = negative ? -number->Value : number->Value;
    return integer;
}

// True when a number token above zero stands at p ("1", "+1.0", ".5").
bool IsPositiveNumber(std::string_view text, size_t p, size_t end) {
    const std::string_view token = text.substr(p, end - p);
    if (token.empty() || token.front() == '-') return false;
    const size_t start = token.front() == '+' ? 1 : 0;
    bool point = false;
    bool nonZero = false;
    for (size_t i = start; i < token.size(); ++i) {
        const auto ch = static_cast<uint8_t>(token[i]);
        if (ch == '.' && !point) {
            point = true;
        } else if (IsDigit(ch)) {
            nonZero = nonZero || ch != '0';
        } else {
            return false;
        }
    }
    return nonZero;
}

// An object's "N G obj" at p, tokens parted by white space and comments,
// followed by a dictionary: N and the position of its "<<".
struct THeader {
    int64_t Number = 0;
    size_t Open = 0;
};
std::optional<THeader> DictionaryHeaderAt(std::string_view bytes, size_t p) {
    const TPdfLexer lexer(bytes);
    const std::optional<TInteger> number = IntegerAt(bytes, p, false);
    if (!number || !number->Value) return std::nullopt;
    const std::optional<TInteger> generation = IntegerAt(bytes, lexer.SkipSpace(number->End), false);
    if (!generation) return std::nullopt;
    const size_t keyword = lexer.SkipSpace(generation->End);
    if (!lexer.HasAt(keyword, "obj") || IsRegular(lexer.At(keyword + 3))) return std::nullopt;
    const size_t open = lexer.SkipSpace(keyword + 3);
    if (!lexer.HasAt(open, "<<")) return std::nullopt;
    return THeader{*number->Value, open};
}

// The file's first bytes, enough to hold its first object's header however
// much white space and comment stands before it (as readers pass over any).
PdfObjectWindow::TBytes Head(const TSplicedFile& file) {
    const int64_t size = file.EditedSize();
    for (int64_t length = PdfLimits::ObjectWindow;; length *= 2) {
        const PdfObjectWindow::TBytes window = file.Window(0, std::min(length, size));
        const size_t first = TPdfLexer(window).SkipSpace(0);
        if (first + kHeaderRoom < window.size() || length >= std::min(size, PdfLimits::LongestDictionary))
            return window;
    }
}

// What the dictionary at header (in the head) claims: nothing when it is
// no linearization dictionary.
void AddClaim(const TSplicedFile& file, const PdfObjectWindow::TBytes& head, const THeader& header,
              TLinearizationClaim& claim) {
    const std::string text = PdfObjectWindow::DictionaryAt(file, head, 0, header.Open);
    const TPdfDictionary keys(text);
    const std::optional<TPdfDictionary::TKey> linearized = keys.Find("/Linearized");
    if (!linearized || !IsPositiveNumber(text, linearized->Value, linearized->ValueEnd)) return;
    if (!claim.Position) {
        claim.ObjectNumber = header.Number;
        claim.Position = static_cast<int64_t>(header.Open);
    }
    const std::optional<TPdfDictionary::TKey> length = keys.Find("/L");
    const std::optional<TInteger> stated = length ? IntegerAt(text, length->Value, true) : std::nullopt;
    if (!stated || stated->End != length->ValueEnd) {
        claim.AnyLength = true;
        return;
    }
    if (stated->Value) claim.Lengths.push_back(*stated->Value);
}

}  // namespace

bool TLinearizationClaim::At(int64_t length) const {
    return AnyLength || std::find(Lengths.begin(), Lengths.end(), length) != Lengths.end();
}

TLinearizationClaim TLinearizationClaim::Of(const TSplicedFile& file) {
    TLinearizationClaim claim;
    const PdfObjectWindow::TBytes head = Head(file);
    const std::string_view bytes(reinterpret_cast<const char*>(head.data()), head.size());
    // The first object, as readers that parse the file from its start read it.
    const std::optional<THeader> first = DictionaryHeaderAt(bytes, TPdfLexer(bytes).SkipSpace(0));
    if (first) AddClaim(file, head, *first, claim);
    // The first "N G obj <<" from a digit within the first bytes, wherever
    // it stands, as qpdf finds it; mostly the same object.
    for (size_t p = 0; p < std::min(kHeadBytes, bytes.size()); ++p) {
        if (!IsDigit(static_cast<uint8_t>(bytes[p])) || (p > 0 && IsDigit(static_cast<uint8_t>(bytes[p - 1]))))
            continue;
        const std::optional<THeader> found = DictionaryHeaderAt(bytes, p);
        if (!found) continue;
        if (!first || found->Open != first->Open) AddClaim(file, head, *found, claim);
        break;
    }
    return claim;
}
