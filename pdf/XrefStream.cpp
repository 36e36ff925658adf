/*
 * Parses a cross-reference stream's dictionary into field widths, subsections and filter settings,
 * decodes its rows into one byte string, and lets rows be read, rewritten, widened and encoded
 * again. ReadDictionary must run first: it sets W, Index and the filter that DecodedBytes, Decode
 * and Encode rely on. Rows sit in Raw as fixed-width big-endian fields, so Row, SetOffset and
 * RowBeyond reach a row directly at its index times the sum of the widths. WidenOffsets and
 * SetRows replace Raw, and WidenOffsets also grows the predictor's /Columns along with the rows.
 */
#include "pdf/XrefStream.h"

#include <algorithm>

#include "pdf/PdfDecimal.h"
#include "pdf/PdfDictionary.h"
#include "pdf/PdfLexer.h"

using TResult = TXrefStream::TResult;

namespace {

// The integer of at most bound at p (after white space and comments); p
// moves past it. Nothing when none stands there, it exceeds bound or runs
// on into other regular bytes.
std::optional<int64_t> ReadInteger(std::string_view text, size_t& p, int64_t bound) {
    const TPdfLexer lexer(text);
    p = lexer.SkipSpace(p);
    const std::optional<TPdfDecimal> number = ReadDecimal(text, p, bound, TPdfBytes::Whole);
    // TooLarge means the digits exceed bound, and such a value is refused like a missing one.
    if (!number || number->TooLarge) return std::nullopt;
    const size_t end = p + static_cast<size_t>(number->Width);
    // A digit run that goes on into a regular byte, as in "12a", is not an integer.
    if (end < text.size() && PdfChars::IsRegular(lexer.At(end))) return std::nullopt;
    p = end;
    return number->Value;
}

// A value's text that is one integer of at most bound.
std::optional<int64_t> IntegerText(std::string_view text, int64_t bound) {
    size_t p = 0;
    const std::optional<int64_t> value = text.empty() ? std::nullopt : ReadInteger(text, p, bound);
    // The whole text must be the integer: "3 0 R" reads 3 but stops short of the end, so it is
    // refused.
    if (!value || p != text.size()) return std::nullopt;
    return value;
}

// The integers of an array value "[a b c]", each of at most bound.
std::optional<std::vector<int64_t>> IntegerArray(std::string_view text, int64_t bound) {
    if (text.empty() || text[0] != '[') return std::nullopt;
    const TPdfLexer lexer(text);
    std::vector<int64_t> values;
    // For "[1 2 4]" this yields {1, 2, 4}; bytes after the closing bracket, or a missing bracket,
    // refuse the whole array.
    for (size_t p = 1;;) {
        p = lexer.SkipSpace(p);
        if (p >= text.size()) return std::nullopt;
        if (text[p] == ']') {
            if (p + 1 != text.size()) return std::nullopt;
            return values;
        }
        const std::optional<int64_t> value = ReadInteger(text, p, bound);
        if (!value) return std::nullopt;
        values.push_back(*value);
    }
}

}  // namespace

// Counts the bytes until nothing is left above them, at most 8: for 70000, a shift by 8 leaves 273
// and a shift by 16 leaves 1, but a shift by 24 leaves 0, so 3; zero takes 1 byte.
int TXrefStream::BytesFor(int64_t value) {
    int bytes = 1;
    while (bytes < 8 && (value >> (8 * bytes)) != 0) ++bytes;
    return bytes;
}

// With W = [1 2 1] and bytes 4, each 4-byte row becomes 6 bytes, with two zero bytes after the
// type field, and /Columns goes from 4 to 6.
bool TXrefStream::WidenOffsets(int bytes) {
    if (UsesPredictor()) {
        // Only a single-colour predictor whose rows are exactly the stream's rows can have its
        // /Columns follow the new width.
        if (Filter.GetColors() != 1 || Filter.GetColumns() != RowWidth()) return false;
        Filter.SetColumns(Filter.GetColumns() + bytes - W[1]);
    }
    // Each row's second field gains leading zero bytes.
    const int64_t rows = RowCount();
    std::string wider;
    wider.reserve(static_cast<size_t>(rows * (RowWidth() + bytes - W[1])));
    for (int64_t r = 0; r < rows; ++r) {
        const size_t at = static_cast<size_t>(r * RowWidth());
        wider.append(Raw, at, static_cast<size_t>(W[0]));
        wider.append(static_cast<size_t>(bytes - W[1]), '\0');
        wider.append(Raw, at + static_cast<size_t>(W[0]), static_cast<size_t>(W[1] + W[2]));
    }
    Raw = std::move(wider);
    W[1] = bytes;
    return true;
}

// A row with W = [1 2 1] and bytes 01 00 1A 00 reads as type 1, Field2 26 and Field3 0; each field
// shifts its bytes in big-endian, and p runs across all three.
TXrefStreamRow TXrefStream::Row(int64_t index) const {
    const auto* p = reinterpret_cast<const uint8_t*>(Raw.data()) + index * RowWidth();
    const auto field = [&](int width, int64_t fallback) {
        if (width == 0) return fallback;
        int64_t value = 0;
        for (int i = 0; i < width; ++i) value = (value << 8) | *p++;
        return value;
    };
    TXrefStreamRow row;
    row.Type = field(W[0], 1);
    row.Field2 = field(W[1], 0);
    row.Field3 = field(W[2], 0);
    return row;
}

namespace {

// Writes the low width bytes of value, last byte first; any higher bytes are dropped, so 0x1234 in
// width 2 gives 12 34.
void PutField(char* at, int width, int64_t value) {
    for (int i = width - 1; i >= 0; --i, value >>= 8) at[i] = static_cast<char>(value & 0xFF);
}

}  // namespace

void TXrefStream::SetOffset(int64_t index, int64_t offset) {
    PutField(Raw.data() + index * RowWidth() + W[0], W[1], offset);
}

void TXrefStream::SetRows(const std::vector<TXrefStreamRow>& rows) {
    // The size comes from the current W, so the widths must be set before the rows.
    Raw.assign(rows.size() * static_cast<size_t>(RowWidth()), '\0');
    for (size_t r = 0; r < rows.size(); ++r) {
        char* at = Raw.data() + r * static_cast<size_t>(RowWidth());
        PutField(at, W[0], rows[r].Type);
        PutField(at + W[0], W[1], rows[r].Field2);
        PutField(at + W[0] + W[1], W[2], rows[r].Field3);
    }
}

std::optional<int64_t> TXrefStream::RowBeyond(int64_t largest) const {
    // A field too narrow to hold more than largest needs no look at its rows
    // (four bytes never exceed a ten-digit position).
    if (W[1] < 8 && (int64_t{1} << (8 * W[1])) - 1 <= largest) return std::nullopt;
    const int64_t rows = RowCount();
    for (int64_t row = 0; row < rows; ++row) {
        const TXrefStreamRow fields = Row(row);
        // Only type 1 rows hold byte offsets; a negative Field2 arises only from an 8-byte field
        // with its top bit set.
        if (fields.Type == 1 && (fields.Field2 < 0 || fields.Field2 > largest)) return row;
    }
    return std::nullopt;
}

std::optional<int64_t> TXrefStream::RowOf(int64_t objectNumber) const {
    int64_t before = 0;
    for (const auto& [first, count] : Index) {
        // Rows follow the subsections in order: with Index {(0,5),(10,3)}, object 11 is row 5 + 1
        // = 6.
        if (objectNumber >= first && objectNumber < first + count) return before + objectNumber - first;
        before += count;
    }
    return std::nullopt;
}

TResult TXrefStream::ReadDictionary(std::string_view dictionary, int64_t maxRows) {
    return ReadDictionary(TPdfDictionary(dictionary), maxRows);
}

TResult TXrefStream::ReadDictionary(const TPdfDictionary& dictionary, int64_t maxRows) {
    // Field widths beyond 8 bytes are read, to be refused as unsupported.
    const std::optional<std::vector<int64_t>> w =
        IntegerArray(dictionary.ValueOf("/W").value_or(""), PdfLimits::LargestObjectNumber);
    if (!w || w->size() != 3) return TResult::Broken;
    for (size_t i = 0; i < 3; ++i) {
        if ((*w)[i] > 8) return TResult::Unsupported;
        W[i] = static_cast<int>((*w)[i]);
    }
    // Widths of all zero would give rows of no bytes, so no row count could be read.
    if (RowWidth() == 0) return TResult::Broken;
    // Object numbers and counts of objects: /Size is the highest one plus one.
    const std::optional<int64_t> size =
        IntegerText(dictionary.ValueOf("/Size").value_or(""), PdfLimits::LargestObjectNumber + 1);
    if (!size) return TResult::Broken;
    const std::optional<std::string_view> index = dictionary.ValueOf("/Index");
    std::vector<int64_t> pairs;
    // A missing or empty /Index stands for one subsection, from object 0 for /Size objects.
    if (!index || index->empty()) {
        pairs = {0, *size};
    } else {
        const std::optional<std::vector<int64_t>> listed = IntegerArray(*index, PdfLimits::LargestObjectNumber);
        if (!listed || listed->size() % 2 != 0) return TResult::Broken;
        pairs = *listed;
    }
    int64_t rows = 0;
    for (size_t i = 0; i < pairs.size(); i += 2) {
        // The row total is checked against maxRows at each subsection, so a crafted /Index is
        // refused before any memory is spent on it.
        if (pairs[i] + pairs[i + 1] - 1 > PdfLimits::LargestObjectNumber) return TResult::Broken;
        rows += pairs[i + 1];
        if (rows > maxRows) return TResult::Broken;
        Index.emplace_back(pairs[i], pairs[i + 1]);
    }

    // Only an unsupported filter counts as Unsupported; any other refusal from the filter is
    // Broken.
    switch (Filter.ReadDictionary(dictionary).Kind) {
        case TPdfRefusalKind::None: return TResult::Done;
        case TPdfRefusalKind::UnsupportedFilter: return TResult::Unsupported;
        default: return TResult::Broken;
    }
}

int64_t TXrefStream::DecodedBytes() const {
    int64_t rows = 0;
    for (const auto& range : Index) rows += range.second;
    return rows * RowWidth();
}

TResult TXrefStream::Decode(const uint8_t* data, int64_t size) {
    const int64_t needed = DecodedBytes();
    // Nothing is set aside for the stated rows: memory grows with the data.
    std::string raw;
    if (Filter.DecodeUpTo(data, size, needed, raw) != TPdfRefusalKind::None) return TResult::Broken;
    // Fewer bytes than the stated rows need leaves a row incomplete, so the stream is refused.
    if (static_cast<int64_t>(raw.size()) < needed) return TResult::Broken;
    Raw = std::move(raw);
    return TResult::Done;
}

std::string TXrefStream::Encode() const { return Filter.Encode(Raw); }
