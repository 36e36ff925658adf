#pragma once
// The data of one cross-reference stream: its field widths (/W), its
// subsections (/Index), its filter and predictor, and its rows decoded;
// encoding the rows again the same way. The rows are kept as the decoded
// bytes themselves, so that a stream costs the memory of its data whatever
// row count it states.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pdf/PdfDictionary.h"
#include "pdf/StreamFilter.h"

struct TXrefStreamRow {
    int64_t Type = 1;
    int64_t Field2 = 0;
    int64_t Field3 = 0;
};

class TXrefStream {
public:
    enum class TResult { Done, Broken, Unsupported };

    // Reads /W, /Index, /Size, /Filter and /DecodeParms from the stream's
    // dictionary text. maxRows bounds what a crafted /Index may ask for.
    // Broken for values that are not well formed (the filter's as
    // TStreamFilter::ReadDictionary says), Unsupported for fields wider than
    // 8 bytes and for the filters and predictors TStreamFilter refuses.
    TResult ReadDictionary(std::string_view dictionary, int64_t maxRows);
    // The same from the dictionary's keys read already.
    TResult ReadDictionary(const TPdfDictionary& dictionary, int64_t maxRows);
    // Decodes the rows that /Index or /Size state from the stream's data:
    // decoding stops at what those rows need and ignores the rest. Broken
    // when the data holds fewer rows or cannot be decoded.
    TResult Decode(const uint8_t* data, int64_t size);
    // The rows encoded with the same filter and predictor.
    std::string Encode() const;
    int64_t RowCount() const { return RowWidth() == 0 ? 0 : static_cast<int64_t>(Raw.size()) / RowWidth(); }
    // The bytes that the rows /Index or /Size state decode to.
    int64_t DecodedBytes() const;
    // The row at index (below RowCount); a missing type field reads as 1.
    TXrefStreamRow Row(int64_t index) const;
    // Sets the second field of the row at index; the value must fit W[1] bytes.
    void SetOffset(int64_t index, int64_t offset);
    // Replaces every row (for writing a stream from scratch).
    void SetRows(const std::vector<TXrefStreamRow>& rows);
    // The first row in use (type 1) whose offset is negative or above
    // largest; nothing when there is none.
    std::optional<int64_t> RowBeyond(int64_t largest) const;
    // The index of the row listing the object; nothing when /Index lists it not.
    std::optional<int64_t> RowOf(int64_t objectNumber) const;
    // Bytes needed to hold value in a field.
    static int BytesFor(int64_t value);
    // Widens the offset field to bytes. A predictor's row width (/Columns)
    // follows when it was the row width; false when it cannot.
    bool WidenOffsets(int bytes);
    bool UsesPredictor() const { return Filter.UsesPredictor(); }
    int64_t GetColumns() const { return Filter.GetColumns(); }

    int W[3] = {0, 0, 0};
    std::vector<std::pair<int64_t, int64_t>> Index;  // first object, count

private:
    int64_t RowWidth() const { return W[0] + W[1] + W[2]; }

    // The rows one after another, each field big-endian in its width.
    std::string Raw;
    TStreamFilter Filter;
};
