#pragma once
// The byte-level syntax of PDF that every part of the editor reads: white
// space, comments, digits, the "N G obj" header, names, references, where a
// value ends and where a dictionary closes. A lexer reads bytes that it does
// not own (a window of the file, a dictionary's text), which must outlive
// it. Positions count from 0; a position that cannot be found is nothing.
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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace PdfChars {

inline bool IsWhite(uint8_t ch) { return ch == 0 || ch == 9 || ch == 10 || ch == 12 || ch == 13 || ch == 32; }
inline bool IsLineWhite(uint8_t ch) { return ch == 13 || ch == 10 || ch == 32; }
inline bool IsDigit(uint8_t ch) { return ch >= '0' && ch <= '9'; }
inline bool IsDelimiter(uint8_t ch) {
    // Inline: every token walk asks this of each byte.
    switch (ch) {
        case '(':
        case ')':
        case '<':
        case '>':
        case '[':
        case ']':
        case '{':
        case '}':
        case '/':
        case '%': return true;
        default: return false;
    }
}
inline bool IsRegular(uint8_t ch) { return !IsWhite(ch) && !IsDelimiter(ch); }
// The value of a hexadecimal digit; nothing for any other byte.
std::optional<int> HexValue(uint8_t ch);

}  // namespace PdfChars

// A reference "n g R": its object number (at most 18 digits), its
// generation (INT64_MAX when it has more digits than that holds) and the
// position just after its "R".
struct TPdfReference {
    int64_t Number = 0;
    int64_t Generation = 0;
    size_t End = 0;
};

class TPdfLexer {
public:
    explicit TPdfLexer(std::string_view bytes) : Data(bytes) {}
    // A window of the file's bytes.
    explicit TPdfLexer(const std::vector<uint8_t>& window)
        : Data(reinterpret_cast<const char*>(window.data()), window.size()) {}

    size_t Size() const { return Data.size(); }
    // The byte at p; NUL outside the bytes.
    uint8_t At(size_t p) const { return p < Data.size() ? static_cast<uint8_t>(Data[p]) : uint8_t{0}; }
    // True when the keyword stands whole at p.
    bool HasAt(size_t p, std::string_view keyword) const {
        return p <= Data.size() && Data.substr(p, keyword.size()) == keyword;
    }
    // The first position at or after p that is not white space of the set;
    // Size() when the bytes end first.
    size_t SkipWhite(size_t p) const;
    size_t SkipLineWhite(size_t p) const;
    // The same past PDF white space and comments.
    size_t SkipSpace(size_t p) const;
    // How many decimal digits stand at p.
    size_t DigitCount(size_t p) const;
    // The position just after "N G obj" at p (two digit runs, each followed
    // by PDF white space); nothing when no such header stands there.
    std::optional<size_t> AfterObjectHeader(size_t p) const;
    // True when "endstream" follows p after at most one line end (CR, LF or
    // CR LF): where a stream's data must end.
    bool EndsStreamAt(size_t p) const;
    // The position of the second ">" that closes the dictionary whose "<<"
    // stands at open; nothing when it does not close within the bytes.
    // Literal strings (balanced parentheses, backslash escapes), hex strings
    // and comments are passed over whole, so that brackets inside them do not
    // count. A rough walk that needs no well-formed tokens, for a dictionary
    // cut short by a window.
    std::optional<size_t> DictionaryClose(size_t open) const;
    // The balanced dictionary that opens at start, or one byte later (that
    // byte then leads the text): the bytes from start to its close.
    std::optional<std::string_view> DictionaryText(size_t start) const;
    // The position just after the value (name, number, keyword, reference
    // "n g R", string, array, dictionary) that starts at p; nothing when no
    // complete value stands there. Nesting deeper than 64 is refused.
    std::optional<size_t> ValueEnd(size_t p) const;
    // The reference "n g R" at p; nothing when none stands there.
    std::optional<TPdfReference> ReferenceAt(size_t p) const;
    // The position just after the name or other token at p: the run of
    // regular bytes after its first byte.
    size_t NameEnd(size_t p) const;
    // The position of the value that follows the key (or any name) at p:
    // after the name, which may be written with "#xx" escapes, and any white
    // space and comments.
    size_t ValueAfterName(size_t p) const { return SkipSpace(NameEnd(p)); }
    // The name that starts at p ("/" included) with its "#xx" escapes
    // decoded; nothing when no name starts there.
    std::optional<std::string> DecodedName(size_t p) const;
    // True when the name at p is the given one ("/" included), escapes decoded.
    bool IsName(size_t p, std::string_view name) const;

private:
    std::optional<size_t> ValueEndAt(size_t p, int depth) const;
    std::optional<size_t> ContainerEnd(size_t p, int depth, bool dictionary) const;
    std::optional<size_t> LiteralStringEnd(size_t p) const;
    std::optional<size_t> HexStringEnd(size_t p) const;

    std::string_view Data;
};

// The position of the first name token in bytes that reads as name (without
// its "/") once its "#xx" escapes are decoded; nothing when none stands
// there. Every "/" counts, wherever it stands. With more set the bytes are a
// window of longer data: a name that runs up to their end may go on beyond
// it and is not taken.
std::optional<size_t> FindNameToken(std::string_view bytes, std::string_view name, bool more = false);
// The longest a name token's bytes can be for FindNameToken to take it: its
// "/", each character as an escape, and the byte that ends it.
constexpr int64_t LongestNameToken(std::string_view name) { return 1 + 3 * static_cast<int64_t>(name.size()) + 1; }
