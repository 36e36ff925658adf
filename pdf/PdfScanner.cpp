/*
 * Reads PDF syntax at positions in a borrowed byte buffer, and walks dictionaries in 1-based text.
 * One templated walk serves both forms of DictionaryClose. Each form passes a reader that yields
 * NUL outside its range, so the lookahead at i + 1 never reads out of bounds. FindName is a
 * separate raw search over any span of bytes.
 */
#include "pdf/PdfScanner.h"

#include <cstring>

namespace {

// The walk of DictionaryClose over bytes or text alike: at(i) gives the
// character at i (NUL at and past limit).
template <typename Index, typename CharAt>
Index CloseOfDictionary(const CharAt& at, Index open, Index limit) {
    // Depth counts open "<<" pairs, and the walk succeeds at the pair that brings it back to zero,
    // returning that pair's second ">". For "<<>>" at 0 the result is 3.
    if (at(open) != '<' || at(open + 1) != '<') return -1;
    int depth = 0;
    Index i = open;
    while (i < limit) {
        const auto ch = at(i);
        if (ch == '<' && at(i + 1) == '<') {
            ++depth;
            i += 2;
        } else if (ch == '>' && at(i + 1) == '>') {
            // A closing pair whose second character lies at or past limit is not taken as a close.
            if (--depth == 0) return i + 1 < limit ? i + 1 : -1;
            i += 2;
        } else if (ch == '<') {
            // A single "<" opens a hex string, which is passed over up to and past its ">".
            while (++i < limit && at(i) != '>') {
            }
            ++i;
        } else if (ch == '(') {
            // The opening "(" itself raises nesting to one. A backslash skips the next character,
            // so an escaped parenthesis does not count.
            for (int nesting = 0; i < limit; ++i) {
                if (at(i) == '\\') {
                    ++i;
                } else if (at(i) == '(') {
                    ++nesting;
                } else if (at(i) == ')' && --nesting == 0) {
                    break;
                }
            }
            ++i;
        } else if (ch == '%') {
            while (i < limit && at(i) != '\r' && at(i) != '\n') ++i;
        } else {
            ++i;
        }
    }
    return -1;
}

}  // namespace

// The scanner keeps only a pointer into bytes and their size as a 32-bit number.
TPdfScanner::TPdfScanner(const std::vector<uint8_t>& bytes)
    : Data(bytes.data()), Length(static_cast<int32_t>(bytes.size())) {}

bool TPdfScanner::HasAt(int32_t p, const char* keyword) const {
    const auto n = static_cast<int32_t>(std::strlen(keyword));
    return p >= 0 && p <= Length - n && std::memcmp(Data + p, keyword, static_cast<size_t>(n)) == 0;
}

int32_t TPdfScanner::SkipPdfWhite(int32_t p) const {
    while (p < Length && IsPdfWhite(Data[p])) ++p;
    return p;
}

int32_t TPdfScanner::SkipLineWhite(int32_t p) const {
    while (p < Length && IsLineWhite(Data[p])) ++p;
    return p;
}

int32_t TPdfScanner::SkipPdfSpace(int32_t p) const {
    while (p < Length) {
        if (IsPdfWhite(Data[p])) {
            ++p;
        } else if (Data[p] == '%') {
            while (p < Length && Data[p] != '\r' && Data[p] != '\n') ++p;
        } else {
            break;
        }
    }
    return p;
}

int32_t TPdfScanner::DigitCount(int32_t p) const {
    int32_t end = p;
    while (end < Length && IsDigit(Data[end])) ++end;
    return end - p;
}

int32_t TPdfScanner::AfterObjectHeader(int32_t p) const {
    for (int field = 0; field < 2; ++field) {
        const int32_t digits = DigitCount(p);
        // Each digit run must be followed, within the data, by a byte of PDF white space. For "12
        // 0 obj" at 0 the runs end at 2 and 4, and the result is 8.
        if (digits == 0 || p + digits >= Length || !IsPdfWhite(Data[p + digits])) return -1;
        p = SkipPdfWhite(p + digits);
    }
    return HasAt(p, "obj") ? p + 3 : -1;
}

bool TPdfScanner::EndsStream() const {
    int32_t p = 0;
    if (At(p) == '\r') ++p;
    if (At(p) == '\n') ++p;
    return HasAt(p, "endstream");
}

int32_t TPdfScanner::DictionaryClose(int32_t open) const {
    const auto at = [&](int32_t i) { return At(i); };
    return CloseOfDictionary<int32_t>(at, open, Length);
}

int TPdfScanner::DigitCount(const UnicodeString& text, int p) {
    int width = 0;
    while (p + width <= text.Length() && IsDigit(text[p + width])) ++width;
    return width;
}

int TPdfScanner::DictionaryClose(const UnicodeString& text, int open) {
    const int size = text.Length();
    // Positions outside 1..size read as NUL and the limit is size + 1, so the result is a 1-based
    // position or -1.
    const auto at = [&](int i) { return i >= 1 && i <= size ? text[i] : u'\0'; };
    return CloseOfDictionary<int>(at, open, size + 1);
}

int64_t TPdfScanner::FindName(const uint8_t* data, int64_t size, std::string_view name, bool more) {
    const auto hex = [](uint8_t ch) {
        if (ch >= '0' && ch <= '9') return ch - '0';
        if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
        if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
        return -1;
    };
    const uint8_t* end = data + size;
    // Every "/" is a candidate. After a failed candidate, the search resumes one byte past it.
    for (const uint8_t* slash = data; slash < end;) {
        slash = static_cast<const uint8_t*>(std::memchr(slash, '/', static_cast<size_t>(end - slash)));
        if (slash == nullptr) return -1;
        // Compares the name's bytes, decoded, until it ends or differs.
        const uint8_t* p = slash + 1;
        size_t matched = 0;
        bool same = true;
        while (same && p < end && !IsPdfWhite(*p) && !IsDelimiter(*p)) {
            int ch = *p++;
            // A "#" without two hex digits after it is compared as itself.
            if (ch == '#' && end - p >= 2 && hex(p[0]) >= 0 && hex(p[1]) >= 0) {
                ch = hex(p[0]) * 16 + hex(p[1]);
                p += 2;
            }
            // A written name longer than the one sought turns same false, so "/Types" does not
            // match "Type".
            same = matched < name.size() && static_cast<uint8_t>(name[matched]) == ch;
            ++matched;
        }
        // With more set, a name reaching the window's end may continue beyond it, so it is left
        // for a search that sees where it ends.
        if (same && matched == name.size() && !(more && p == end)) return slash - data;
        ++slash;
    }
    return -1;
}
