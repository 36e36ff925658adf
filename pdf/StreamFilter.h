#pragma once
// The encodings of stream data that the editor can decode and encode again
// the same way: no filter, or FlateDecode with or without a predictor (PNG
// 10-15, TIFF 2; 8 bits per component, 1 to 4 colours). Object streams and
// cross-reference streams both go through it.
//
// Memory stays about the size of the decoded data: Flate data is inflated
// once only counting and then into memory of exactly its size, predictors
// are undone in place, and encoding deflates the rows as they are predicted.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/PdfRefusal.h"

class TPdfDictionary;

class TStreamFilter {
public:
    // The widest predictor row (/Columns) taken.
    static constexpr int64_t LargestColumns = int64_t{1} << 20;

    // Reads /Filter and /DecodeParms from a stream's dictionary text. Kind
    // None when the data can be decoded and encoded again. MalformedObject
    // for values that are not well formed (a /Filter that is not a name, an
    // array of names or null; /DecodeParms not a dictionary, or a value in it
    // not a number). UnsupportedFilter for any filter but FlateDecode, more
    // than one filter, a predictor other than 1, 2 or 10-15, rows other than
    // 8-bit with 1 to 4 colours, and a predictor without FlateDecode (which
    // readers ignore, so its data would mean something else to them).
    TPdfRefusal ReadDictionary(std::string_view dictionary);
    // The same from the dictionary's keys read already.
    TPdfRefusal ReadDictionary(const TPdfDictionary& dictionary);

    // Decodes all size bytes at data into out, for data that must be taken
    // whole (an object stream). Kind None on success; TooLarge when the
    // decoded data would be longer than limit bytes (nothing beyond is
    // inflated or kept); MalformedObject when the data is not valid Flate
    // data, PNG rows are not whole or a PNG row's tag is not 0-4. Flate
    // data that ends without zlib's end marker is taken as far as it goes,
    // as readers do.
    TPdfRefusalKind Decode(const uint8_t* data, int64_t size, int64_t limit, std::string& out) const;
    // Decodes only the first limit bytes of the data into out, for data of
    // which only a known length matters (a cross-reference stream's stated
    // rows): decoding stops after the PNG rows that hold those bytes, and
    // everything after them, a last row cut short included, is ignored. out
    // holds min(decoded length, limit) bytes; the caller checks that it got
    // enough. Kind None on success; MalformedObject as for Decode, for what
    // comes before the stop (PNG rows that end before the stop must be
    // whole).
    TPdfRefusalKind DecodeUpTo(const uint8_t* data, int64_t size, int64_t limit, std::string& out) const;

    // The data encoded with the same filter and predictor. PNG rows are all
    // tagged "up"; a last row cut short is filled with zero bytes.
    std::string Encode(std::string_view raw) const;

    // The names of a /Filter value (empty, null, a name or an array of
    // names), escapes decoded; nothing for anything else.
    static std::optional<std::vector<std::string>> FilterNames(std::string_view value);

    // The PNG "Paeth" predictor's choice among the left, upper and upper-left bytes.
    static int Paeth(int left, int up, int upLeft);

    bool IsFlate() const { return Flate; }
    int GetPredictor() const { return Predictor; }
    bool UsesPredictor() const { return Predictor != 1; }
    int64_t GetColumns() const { return Columns; }
    int64_t GetColors() const { return Colors; }
    // Sets the predictor's row width in pixels (1 to LargestColumns), as
    // when the rows it predicts grow wider.
    void SetColumns(int64_t columns) { Columns = columns; }

private:
    // ReadDictionary on the values of /Filter and /DecodeParms ("" when absent).
    TPdfRefusal ReadValues(std::string_view filter, std::string_view parameters);
    TPdfRefusalKind DecodeWithin(const uint8_t* data, int64_t size, int64_t limit, bool stopAtLimit,
                                 std::string& out) const;
    // The encoded bytes that hold the first limit decoded ones: with PNG
    // rows, their tag bytes too, rounded up to whole rows (stopAtLimit) or
    // down (so that no more than limit bytes decode).
    int64_t EncodedLength(int64_t limit, bool stopAtLimit) const;
    bool Unpredict(std::string& data) const;
    template <typename Sink>
    void Predict(std::string_view data, const Sink& sink) const;
    int64_t RowBytes() const { return Columns * Colors; }

    bool Flate = false;
    int Predictor = 1;
    int64_t Columns = 1;
    int64_t Colors = 1;
    int64_t BitsPerComponent = 8;
};
