#pragma once
// The byte-level syntax of PDF that the editor reads in small windows: white
// space, digits, the "N G obj" header, the "endstream" keyword and where a
// dictionary closes. Positions in bytes count from 0, in text from 1.
//
// A scanner reads bytes that must outlive it.
//
// Two sets of white space are told apart on purpose:
// - PDF white space (NUL, TAB, LF, FF, CR, SPACE) parts tokens wherever
//   objects and their dictionaries are read;
// - line white space (CR, LF, SPACE only) is what the reading of classic
//   cross-reference tables and their trailers, the number after the file's
//   last "startxref" and the blanks before an object's "N G obj" header
//   skip, so that a NUL or TAB there stays a fault rather than being read
//   past.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/UnicodeString.h"

class TPdfScanner {
public:
    static bool IsPdfWhite(char16_t ch) { return ch == 0 || ch == 9 || ch == 10 || ch == 12 || ch == 13 || ch == 32; }
    static bool IsLineWhite(char16_t ch) { return ch == 13 || ch == 10 || ch == 32; }
    static bool IsDigit(char16_t ch) { return ch >= u'0' && ch <= u'9'; }
    static bool IsDelimiter(char16_t ch) {
        // Inline: every token walk asks this of each character.
        switch (ch) {
            case u'(':
            case u')':
            case u'<':
            case u'>':
            case u'[':
            case u']':
            case u'{':
            case u'}':
            case u'/':
            case u'%': return true;
            default: return false;
        }
    }

    explicit TPdfScanner(const std::vector<uint8_t>& bytes);

    int32_t Size() const { return Length; }
    // The byte at p; NUL outside the bytes.
    uint8_t At(int32_t p) const { return p >= 0 && p < Length ? Data[p] : uint8_t{0}; }
    // True when the keyword stands whole at p.
    bool HasAt(int32_t p, const char* keyword) const;
    // The first position at or after p that is not white space of the set;
    // Size() when the bytes end first.
    int32_t SkipPdfWhite(int32_t p) const;
    int32_t SkipLineWhite(int32_t p) const;
    // The same past PDF white space and comments.
    int32_t SkipPdfSpace(int32_t p) const;
    // How many decimal digits stand at p.
    int32_t DigitCount(int32_t p) const;
    // The position just after "N G obj" at p (two digit runs, each followed
    // by PDF white space); -1 when no such header stands there.
    int32_t AfterObjectHeader(int32_t p) const;
    // True when the bytes start with "endstream", after at most one line end
    // (CR, LF or CR LF): where a stream's data must end.
    bool EndsStream() const;
    // The position of the second ">" that closes the dictionary whose "<<"
    // stands at open; -1 when it does not close within the bytes. Literal
    // strings (balanced parentheses, backslash escapes), hex strings and
    // comments are passed over whole, so that brackets inside them do not
    // count.
    int32_t DictionaryClose(int32_t open) const;

    // The position of the first name token in size bytes at data that reads
    // as name (without its "/") once its "#xx" escapes are decoded; -1 when
    // none stands there. Every "/" counts, wherever it stands. With more set
    // the bytes are a window of longer data: a name that runs up to their
    // end may go on beyond it and is not taken.
    static int64_t FindName(const uint8_t* data, int64_t size, std::string_view name, bool more = false);
    // The longest a name token's bytes can be for FindName to take it: its
    // "/", each character as an escape, and the byte that ends it.
    static constexpr int64_t LongestNameToken(std::string_view name) {
        return 1 + 3 * static_cast<int64_t>(name.size()) + 1;
    }

    // The same on text.
    static int DigitCount(const UnicodeString& text, int p);
    static int DictionaryClose(const UnicodeString& text, int open);

private:
    const uint8_t* Data;
    int32_t Length;
};
