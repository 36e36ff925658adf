/*
 * Scans a borrowed byte view with positions counted from 0. At yields NUL past the end, so
 * lookahead such as At(i + 1) needs no bounds check. ValueEnd recurses through ValueEndAt and
 * ContainerEnd with a depth counter, while DictionaryClose only counts brackets and skips strings
 * and comments. FindNameToken searches raw bytes for an escaped or plain name, filtering candidate
 * "/" bytes sixteen at a time where SSE2 is present.
 */
#include "pdf/PdfLexer.h"

#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "pdf/PdfDecimal.h"

using PdfChars::IsDelimiter;
using PdfChars::IsDigit;
using PdfChars::IsLineWhite;
using PdfChars::IsRegular;
using PdfChars::IsWhite;

namespace {

// Nesting deeper than this is refused rather than followed.
constexpr int kMaxDepth = 64;
// A reference's numbers are read as at most eighteen digits.
constexpr int64_t kEighteenDigits = 999'999'999'999'999'999;

}  // namespace

// '7' gives 7; 'c' and 'C' both give 12.
std::optional<int> PdfChars::HexValue(uint8_t ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return std::nullopt;
}

size_t TPdfLexer::SkipWhite(size_t p) const {
    while (p < Size() && IsWhite(At(p))) ++p;
    return p;
}

size_t TPdfLexer::SkipLineWhite(size_t p) const {
    while (p < Size() && IsLineWhite(At(p))) ++p;
    return p;
}

// A comment runs up to its CR or LF, which the next pass then skips as white space.
size_t TPdfLexer::SkipSpace(size_t p) const {
    while (p < Size()) {
        if (IsWhite(At(p))) {
            ++p;
        } else if (At(p) == '%') {
            while (p < Size() && At(p) != '\r' && At(p) != '\n') ++p;
        } else {
            break;
        }
    }
    return p;
}

size_t TPdfLexer::DigitCount(size_t p) const {
    size_t end = p;
    while (end < Size() && IsDigit(At(end))) ++end;
    return end - p;
}

std::optional<size_t> TPdfLexer::AfterObjectHeader(size_t p) const {
    for (int field = 0; field < 2; ++field) {
        const size_t digits = DigitCount(p);
        // Digits running to the end, or followed by anything but white space, refuse the header.
        if (digits == 0 || p + digits >= Size() || !IsWhite(At(p + digits))) return std::nullopt;
        p = SkipWhite(p + digits);
    }
    if (!HasAt(p, "obj")) return std::nullopt;
    // "12 0 obj" at 0: the loop leaves p at 5, where "obj" stands, so 8 is returned.
    return p + 3;
}

bool TPdfLexer::EndsStreamAt(size_t p) const {
    // At returns NUL past the end, so these tests stay within bounds.
    if (At(p) == '\r') ++p;
    if (At(p) == '\n') ++p;
    return HasAt(p, "endstream");
}

std::optional<size_t> TPdfLexer::DictionaryClose(size_t open) const {
    if (At(open) != '<' || At(open + 1) != '<') return std::nullopt;
    // The first "<<" at open lifts depth to 1; "<<>>" at 0 returns 3.
    int depth = 0;
    for (size_t i = open; i < Size();) {
        const uint8_t ch = At(i);
        if (ch == '<' && At(i + 1) == '<') {
            ++depth;
            i += 2;
        } else if (ch == '>' && At(i + 1) == '>') {
            if (--depth == 0) return i + 1;
            i += 2;
        } else if (ch == '<') {
            while (++i < Size() && At(i) != '>') {
            }
            ++i;
        } else if (ch == '(') {
            // Nesting counts from the opening "(" itself; a backslash skips the byte after it, so
            // "\)" closes nothing.
            for (int nesting = 0; i < Size(); ++i) {
                if (At(i) == '\\') {
                    ++i;
                } else if (At(i) == '(') {
                    ++nesting;
                } else if (At(i) == ')' && --nesting == 0) {
                    break;
                }
            }
            ++i;
        } else if (ch == '%') {
            while (i < Size() && At(i) != '\r' && At(i) != '\n') ++i;
        } else {
            ++i;
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> TPdfLexer::DictionaryText(size_t start) const {
    if (start >= Size()) return std::nullopt;
    // When "<<" is not at start, the dictionary is taken to open one byte later.
    const std::optional<size_t> close = DictionaryClose(HasAt(start, "<<") ? start : start + 1);
    if (!close) return std::nullopt;
    // The length includes the closing ">": start 0 and close 3 give 4 bytes.
    return Data.substr(start, *close - start + 1);
}

std::optional<size_t> TPdfLexer::LiteralStringEnd(size_t p) const {
    int depth = 0;
    for (; p < Size(); ++p) {
        const uint8_t ch = At(p);
        if (ch == '\\') {
            ++p;
        } else if (ch == '(') {
            ++depth;
        } else if (ch == ')' && --depth == 0) {
            // "(a(b)c)" at 0 returns 7, past the outer ")".
            return p + 1;
        }
    }
    return std::nullopt;
}

std::optional<size_t> TPdfLexer::HexStringEnd(size_t p) const {
    for (++p; p < Size(); ++p) {
        if (At(p) == '>') return p + 1;
        // A "<" inside stops the hex string.
        if (At(p) == '<') return std::nullopt;
    }
    return std::nullopt;
}

std::optional<size_t> TPdfLexer::ContainerEnd(size_t p, int depth, bool dictionary) const {
    p += dictionary ? 2 : 1;
    for (;;) {
        p = SkipSpace(p);
        if (p >= Size()) return std::nullopt;
        // The close is checked first, so an empty "<<>>" or "[]" ends at once.
        if (dictionary && HasAt(p, ">>")) return p + 2;
        if (!dictionary && At(p) == ']') return p + 1;
        if (dictionary) {
            // A dictionary holds name keys, each with a value.
            if (At(p) != '/') return std::nullopt;
            // Each key and each value is read one level deeper, so the depth check at the top of
            // ValueEndAt bounds the recursion.
            const std::optional<size_t> key = ValueEndAt(p, depth + 1);
            if (!key) return std::nullopt;
            p = SkipSpace(*key);
            if (p >= Size()) return std::nullopt;
        }
        const std::optional<size_t> value = ValueEndAt(p, depth + 1);
        if (!value) return std::nullopt;
        p = *value;
    }
}

std::optional<size_t> TPdfLexer::ValueEndAt(size_t p, int depth) const {
    // Levels past kMaxDepth are refused.
    if (p >= Size() || depth > kMaxDepth) return std::nullopt;
    const uint8_t ch = At(p);
    if (ch == '/') return NameEnd(p);
    if (HasAt(p, "<<")) return ContainerEnd(p, depth, true);
    if (ch == '<') return HexStringEnd(p);
    if (ch == '[') return ContainerEnd(p, depth, false);
    if (ch == '(') return LiteralStringEnd(p);
    // White space and delimiters such as ")" or "]" cannot begin a value.
    if (!IsRegular(ch)) return std::nullopt;
    if (IsDigit(ch))
        if (const std::optional<TPdfReference> reference = ReferenceAt(p)) return reference->End;
    size_t end = p;
    while (end < Size() && IsRegular(At(end))) ++end;
    return end;
}

std::optional<size_t> TPdfLexer::ValueEnd(size_t p) const { return ValueEndAt(p, 0); }

std::optional<TPdfReference> TPdfLexer::ReferenceAt(size_t p) const {
    // "n g R": each number followed by white space, the "R" by a delimiter,
    // white space or the end.
    const std::optional<TPdfDecimal> number = ReadDecimal(Data, p, kEighteenDigits, TPdfBytes::Whole);
    // An object number wider than eighteen digits is no reference.
    if (!number || number->Width > 18) return std::nullopt;
    p += static_cast<size_t>(number->Width);
    if (p >= Size() || !IsWhite(At(p))) return std::nullopt;
    p = SkipWhite(p);
    const std::optional<TPdfDecimal> generation = ReadDecimal(Data, p, kEighteenDigits, TPdfBytes::Whole);
    if (!generation) return std::nullopt;
    p += static_cast<size_t>(generation->Width);
    if (p >= Size() || !IsWhite(At(p))) return std::nullopt;
    p = SkipWhite(p);
    // "1 0 Rx" is refused because "x" is a regular byte; an "R" at the very end of the bytes is
    // accepted.
    if (At(p) != 'R' || (p + 1 < Size() && IsRegular(At(p + 1)))) return std::nullopt;
    // A generation wider than eighteen digits is kept as INT64_MAX rather than refusing the
    // reference.
    return TPdfReference{number->Value, generation->Width > 18 ? INT64_MAX : generation->Value, p + 1};
}

size_t TPdfLexer::NameEnd(size_t p) const {
    // The byte at p is counted whatever it is, so a bare "/" ends at p + 1.
    size_t end = p + 1;
    while (end < Size() && IsRegular(At(end))) ++end;
    return end;
}

std::optional<std::string> TPdfLexer::DecodedName(size_t p) const {
    // Past the end At gives NUL, so the first test already fails there.
    if (At(p) != '/' || p >= Size()) return std::nullopt;
    std::string name = "/";
    const size_t end = NameEnd(p);
    for (size_t at = p + 1; at < end; ++at) {
        // "#" and two hex digits stand for one byte; a "#" without them is itself.
        const std::optional<int> high =
            At(at) == '#' && at + 2 < Size() ? PdfChars::HexValue(At(at + 1)) : std::nullopt;
        const std::optional<int> low = high ? PdfChars::HexValue(At(at + 2)) : std::nullopt;
        if (low) {
            // "#6E" gives 6 * 16 + 14 = 110, "n".
            name += static_cast<char>(*high * 16 + *low);
            at += 2;
        } else {
            name += static_cast<char>(At(at));
        }
    }
    return name;
}

bool TPdfLexer::IsName(size_t p, std::string_view name) const {
    if (p >= Size()) return false;
    const size_t end = NameEnd(p);
    const std::string_view written = Data.substr(p, end - p);
    // Without an escape the name is compared in place, without a copy.
    if (written == name) return true;
    // An escaped name is never shorter than its decoded form, so a shorter one cannot match.
    if (written.size() < name.size() || written.find('#') == std::string_view::npos) return false;
    return DecodedName(p) == name;
}

namespace {

// The next "/" at or after p whose next byte could begin a name whose first
// character is first, written as it is or as an escape ("#"): in compressed
// data a "/" stands every 256 bytes, this pair every 32 kilobytes, so a
// search of a whole file stops far less often. end when there is none.
const uint8_t* NextNameStart(const uint8_t* p, const uint8_t* end, uint8_t first) {
#ifdef __SSE2__
    // Sixteen places at a time: "/" here, first or "#" one byte on.
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i initial = _mm_set1_epi8(static_cast<char>(first));
    const __m128i escape = _mm_set1_epi8('#');
    // More than sixteen bytes must remain, because next reads from p + 1 through p + 16.
    for (; end - p > 16; p += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        const __m128i starts = _mm_and_si128(_mm_cmpeq_epi8(here, slash),
                                             _mm_or_si128(_mm_cmpeq_epi8(next, initial), _mm_cmpeq_epi8(next, escape)));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(starts));
        // The lowest set bit marks the first candidate among the sixteen places.
        if (mask != 0) return p + __builtin_ctz(mask);
    }
#endif
    // end - p > 1 keeps p[1] readable, so a "/" as the last byte is never a candidate.
    for (; end - p > 1; ++p)
        if (p[0] == '/' && (p[1] == first || p[1] == '#')) return p;
    return end;
}

}  // namespace

std::optional<size_t> FindNameToken(std::string_view bytes, std::string_view name, bool more) {
    if (name.empty()) return std::nullopt;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const uint8_t* end = data + bytes.size();
    const auto first = static_cast<uint8_t>(name[0]);
    for (const uint8_t* slash = NextNameStart(data, end, first); slash < end;
         slash = NextNameStart(slash + 1, end, first)) {
        // Compares the name's bytes, decoded, until it ends or differs.
        const uint8_t* p = slash + 1;
        size_t matched = 0;
        bool same = true;
        while (same && p < end && IsRegular(*p)) {
            int ch = *p++;
            // A "#" without two hex digits after it stands for itself.
            if (ch == '#' && end - p >= 2) {
                const std::optional<int> high = PdfChars::HexValue(p[0]);
                const std::optional<int> low = PdfChars::HexValue(p[1]);
                if (high && low) {
                    ch = *high * 16 + *low;
                    p += 2;
                }
            }
            // The comparison fails once the token has more characters than name or one differs;
            // matched counts decoded characters.
            same = matched < name.size() && static_cast<uint8_t>(name[matched]) == ch;
            ++matched;
        }
        // For name "Length", "/Le#6Egth " matches at 0, while "/Len" and "/Lengths" do not. With
        // more set, a token reaching the window's end may continue beyond it and is skipped.
        if (same && matched == name.size() && !(more && p == end)) return static_cast<size_t>(slash - data);
    }
    return std::nullopt;
}
