#pragma once
// The data of one cross-reference stream: its field widths (/W), its
// subsections (/Index), its filter and predictor, and its rows decoded;
// encoding the rows again the same way.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/UnicodeString.h"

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
    TResult ReadDictionary(const UnicodeString& dictionary, int64_t maxRows);
    // Decodes the stream's data into Rows.
    TResult Decode(const uint8_t* data, int64_t size);
    // The rows encoded with the same filter and predictor.
    std::string Encode() const;
    // Bytes needed to hold value in a field.
    static int BytesFor(int64_t value);
    // Widens the offset field to bytes. A predictor's row width (/Columns)
    // follows when it was the row width; false when it cannot.
    bool WidenOffsets(int bytes);
    bool UsesPredictor() const { return Predictor != 1; }
    int64_t GetColumns() const { return Columns; }

    int W[3] = {0, 0, 0};
    std::vector<std::pair<int64_t, int64_t>> Index;  // first object, count
    std::vector<TXrefStreamRow> Rows;

private:
    int64_t RowWidth() const { return W[0] + W[1] + W[2]; }
    bool Unpredict(std::string& data) const;
    std::string Predict(const std::string& data) const;

    bool Flate = false;
    int Predictor = 1;
    int64_t Columns = 1;
    int64_t Colors = 1;
    int64_t BitsPerComponent = 8;
};
