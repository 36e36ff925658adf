#pragma once
// The encodings of stream data that the editor can decode and encode again
// the same way: no filter, or FlateDecode with or without a predictor (PNG
// 10-15, TIFF 2; 8 bits per component, 1 to 4 colours).

#include <cstdint>
#include <string>
#include <vector>

#include "pdf/PdfRefusal.h"
#include "platform/UnicodeString.h"

class TStreamFilter {
public:
    // Reads /Filter and /DecodeParms from a stream's dictionary text. Kind None
    // when the data can be decoded and encoded again; UnsupportedFilter for
    // any other filter or predictor; MalformedObject for values that are not
    // well formed.
    TPdfRefusal ReadDictionary(const UnicodeString& dictionary);
    // Decodes size bytes at data into out. Kind None on success; TooLarge
    // when the decoded data would be longer than limit bytes (decoding stops
    // there); MalformedObject when they are not valid Flate data or predictor
    // rows are cut short.
    TPdfRefusalKind Decode(const uint8_t* data, int64_t size, int64_t limit, std::string& out) const;
    // The data encoded with the same filter and predictor. PNG rows are all
    // tagged "up"; a last row cut short is filled with zero bytes.
    std::string Encode(const std::string& raw) const;

    // The names of a /Filter value (absent, null, a name or an array of
    // names), escapes decoded; false for anything else.
    static bool FilterNames(const UnicodeString& value, std::vector<UnicodeString>& names);

    // The PNG "Paeth" predictor's choice among the left, upper and upper-left bytes.
    static int Paeth(int left, int up, int upLeft);

    bool IsFlate() const { return Flate; }
    int GetPredictor() const { return Predictor; }

private:
    bool Unpredict(std::string& data) const;
    std::string Predict(const std::string& data) const;
    int64_t RowBytes() const { return Columns * Colors; }

    bool Flate = false;
    int Predictor = 1;
    int64_t Columns = 1;
    int64_t Colors = 1;
    int64_t BitsPerComponent = 8;
};
