/*
 * Tests TStreamFilter, which reads a stream dictionary's /Filter and /DecodeParms through
 * ReadDictionary and then encodes and decodes data under them. Encode output is fed back both to
 * Decode, which refuses output beyond a limit, and to DecodeUpTo, which stops at the limit and
 * ignores the rest; plain Flate output is also checked against zlib. PNG rows built here by a
 * separate encoder check that every row tag is decoded, limit cases check where refusals begin,
 * and a table of dictionaries checks which ones ReadDictionary rejects and with what kind.
 */
#include "pdf/StreamFilter.h"
#include "tests/pdf/PdfTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <string>

namespace {

using Kind = TPdfRefusalKind;

// Every dictionary here must be accepted. A refusal fails the test and prints its text, but the
// filter is returned anyway.
TStreamFilter FilterFor(const std::string& parameters) {
    TStreamFilter filter;
    const TPdfRefusal refusal = filter.ReadDictionary("<</Length 9" + parameters + ">>");
    EXPECT_FALSE(refusal) << parameters << ": " << refusal.Text;
    return filter;
}

// Bytes that every predictor changes: no two neighbours alike.
std::string Sample(size_t size) {
    std::string raw(size, '\0');
    // Values stay below 251, so bytes 251 to 255 never occur in the samples.
    for (size_t i = 0; i < size; ++i) raw[i] = static_cast<char>((i * 7919 + i / 3 * 31) % 251);
    return raw;
}

// PNG rows written independently of the filter: each row with the tag
// row % 5, so that None, Sub, Up, Average and Paeth all occur.
std::string PngRows(const std::string& raw, size_t width, size_t pixel) {
    std::string out;
    const auto at = [&](size_t row, size_t i) { return static_cast<uint8_t>(raw[row * width + i]); };
    // Each output byte is the raw byte minus the predictor's guess, wrapping modulo 256 through
    // the char cast. Left and upper-left look back one pixel, which is pixel bytes, and anything
    // outside the image counts as zero.
    for (size_t row = 0; row * width < raw.size(); ++row) {
        const int tag = static_cast<int>(row % 5);
        out += static_cast<char>(tag);
        for (size_t i = 0; i < width; ++i) {
            const int left = i >= pixel ? at(row, i - pixel) : 0;
            const int up = row > 0 ? at(row - 1, i) : 0;
            const int upLeft = row > 0 && i >= pixel ? at(row - 1, i - pixel) : 0;
            const int p = left + up - upLeft;
            // Paeth picks whichever of left, up and upper-left is nearest to left + up − upLeft,
            // preferring left and then up on ties.
            const int paeth = std::abs(p - left) <= std::abs(p - up) && std::abs(p - left) <= std::abs(p - upLeft)
                                  ? left
                              : std::abs(p - up) <= std::abs(p - upLeft) ? up
                                                                         : upLeft;
            // Indexed by the tag: None predicts 0, and Average predicts the floor of the mean of
            // left and up.
            const int predicted[] = {0, left, up, (left + up) / 2, paeth};
            out += static_cast<char>(at(row, i) - predicted[tag]);
        }
    }
    return out;
}

TPdfRefusalKind Decode(const TStreamFilter& filter, const std::string& data, int64_t limit, bool upTo,
                       std::string& out) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    const auto size = static_cast<int64_t>(data.size());
    // Lets each case pick Decode or DecodeUpTo over the same bytes and limit.
    return upTo ? filter.DecodeUpTo(bytes, size, limit, out) : filter.Decode(bytes, size, limit, out);
}

// Every encoding the filter writes: encoded and decoded again under either
// limit policy, the data comes back (a last row cut short filled with zero
// bytes). Flate data is read back by zlib alone too, as a reader would.
TEST(StreamFilter, EncodeAndDecodeAgree) {
    struct Case {
        const char* name;
        std::string parameters;
        size_t size;
    };
    const Case cases[] = {
        {"no filter", "", 600},
        {"Flate", "/Filter/FlateDecode", 600},
        // Short data is stored rather than compressed; either way zlib data.
        {"Flate, empty", "/Filter/FlateDecode", 0},
        {"Flate, one byte", "/Filter/FlateDecode", 1},
        {"Flate, longest stored", "/Filter/FlateDecode", 63},
        {"Flate, shortest compressed", "/Filter/FlateDecode", 64},
        {"PNG 12, stored", "/Filter/FlateDecode/DecodeParms<</Predictor 12/Columns 5>>", 15},
        {"Flate over 64 KiB", "/Filter[/FlateDecode]", 200000},
        {"PNG 10, 1 colour", "/Filter/FlateDecode/DecodeParms<</Predictor 10/Columns 5>>", 600},
        {"PNG 11, 2 colours", "/Filter/FlateDecode/DecodeParms<</Predictor 11/Columns 5/Colors 2>>", 600},
        {"PNG 12, 3 colours", "/Filter/FlateDecode/DecodeParms[<</Predictor 12/Columns 5/Colors 3>>]", 600},
        {"PNG 13, 4 colours", "/Filter/FlateDecode/DecodeParms<</Predictor 13/Columns 5/Colors 4>>", 600},
        {"PNG 14", "/Filter/FlateDecode/DecodeParms<</Predictor 14/Columns 5/BitsPerComponent 8>>", 600},
        {"PNG 15, last row cut short", "/Filter/FlateDecode/DecodeParms<</Predictor 15/Columns 7>>", 600},
        {"TIFF 2, 1 colour", "/Filter/FlateDecode/DecodeParms<</Predictor 2/Columns 5>>", 600},
        {"TIFF 2, 2 colours", "/Filter/FlateDecode/DecodeParms<</Predictor 2/Columns 5/Colors 2>>", 600},
        {"TIFF 2, 3 colours", "/Filter/FlateDecode/DecodeParms<</Predictor 2/Columns 5/Colors 3>>", 600},
        {"TIFF 2, 4 colours, last row cut short", "/Filter/FlateDecode/DecodeParms<</Predictor 2/Columns 7/Colors 4>>",
         600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TStreamFilter filter = FilterFor(c.parameters);
        const std::string raw = Sample(c.size);
        const std::string encoded = filter.Encode(raw);
        // Predictors work in rows of Columns × Colors bytes, so the decoded data is padded with
        // zeros to whole rows. For example, 600 bytes in rows of 7 make 86 rows, or 602 bytes;
        // Columns 7 with 4 colours makes 22 rows of 28, or 616 bytes.
        const auto width = static_cast<size_t>(filter.GetColumns() * filter.GetColors());
        const size_t padded = filter.UsesPredictor() ? (raw.size() + width - 1) / width * width : raw.size();
        const std::string expected = raw + std::string(padded - raw.size(), '\0');
        for (const bool upTo : {false, true}) {
            std::string decoded;
            // 1 MiB is above every case, so both policies must return all the data.
            ASSERT_EQ(Decode(filter, encoded, 1 << 20, upTo, decoded), Kind::None);
            EXPECT_EQ(decoded, expected);
        }
        // Predictor output is checked only through Decode. Plain Flate must also inflate with
        // zlib's uncompress into a buffer of exactly the raw size.
        if (filter.IsFlate() && !filter.UsesPredictor()) {
            std::string inflated(raw.size(), '\0');
            uLongf length = static_cast<uLongf>(inflated.size());
            ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &length,
                                 reinterpret_cast<const Bytef*>(encoded.data()), static_cast<uLong>(encoded.size())),
                      Z_OK);
            EXPECT_EQ(inflated, raw);
        }
    }
}

// PNG rows of every tag, as other writers choose them, for 1 to 4 colours.
TEST(StreamFilter, DecodesEveryPngTag) {
    for (int colors = 1; colors <= 4; ++colors) {
        SCOPED_TRACE(colors);
        // Predictor 15 lets each row carry its own tag. Twelve rows tagged row % 5 give each of
        // the tags 0 to 4 at least twice.
        const TStreamFilter filter = FilterFor("/Filter/FlateDecode/DecodeParms<</Predictor 15/Columns 6/Colors " +
                                               std::to_string(colors) + ">>");
        const auto width = static_cast<size_t>(6 * colors);
        const std::string raw = Sample(width * 12);
        std::string decoded;
        // A pixel is colors bytes long, since each component takes 8 bits.
        ASSERT_EQ(Decode(filter, Deflate(PngRows(raw, width, static_cast<size_t>(colors))), 1 << 20, false, decoded),
                  Kind::None);
        EXPECT_EQ(decoded, raw);
    }
}

// Decode refuses data beyond its limit; DecodeUpTo stops there and ignores
// the rest, whole PNG rows or not. Twelve rows of five bytes (PNG rows
// written by another encoder), in some cases a thirteenth row cut short or
// with a tag that is none.
TEST(StreamFilter, LimitsAndRows) {
    // Twelve rows of five bytes, 60 in all.
    const std::string raw = Sample(60);
    const std::string png = PngRows(raw, 5, 1);
    const std::string pngParameters = "/Filter/FlateDecode/DecodeParms<</Predictor 12/Columns 5>>";
    const std::string tiffParameters = "/Filter/FlateDecode/DecodeParms<</Predictor 2/Columns 5>>";
    const std::string flate = Deflate(raw);
    // TIFF data comes from the filter's own Encode, since PngRows writes only PNG rows.
    const std::string tiff = FilterFor(tiffParameters).Encode(raw);
    struct Case {
        const char* name;
        std::string parameters;
        std::string data;
        int64_t limit;
        bool upTo;
        Kind kind;
        size_t length;  // of the data decoded, which are raw's first bytes
    };
    // Limits 60 and 59 bracket the data's exact size. Decode fails with TooLarge whenever the 60
    // bytes exceed the limit, whether by a row (55) or by a byte (59); DecodeUpTo instead returns
    // 55 or 57 bytes, the latter ending inside the twelfth row. The three extra bytes form a
    // thirteenth row made of a tag and two bytes: it is an error when decoding reaches it (no
    // stop, or a stop at 61) and ignored with a stop at 60. Tags 5, 7 and 255 behave alike.
    const Case cases[] = {
        {"no filter at the limit", "", raw, 60, false, Kind::None, 60},
        {"no filter one past the limit", "", raw, 59, false, Kind::TooLarge, 0},
        {"no filter stopped at the limit", "", raw, 59, true, Kind::None, 59},
        {"Flate at the limit", "/Filter/FlateDecode", flate, 60, false, Kind::None, 60},
        {"Flate one past the limit", "/Filter/FlateDecode", flate, 59, false, Kind::TooLarge, 0},
        {"Flate stopped at the limit", "/Filter/FlateDecode", flate, 59, true, Kind::None, 59},
        {"Flate without its checksum", "/Filter/FlateDecode", flate.substr(0, flate.size() - 4), 60, false, Kind::None,
         60},
        {"not Flate data", "/Filter/FlateDecode", raw, 60, false, Kind::MalformedObject, 0},
        {"not Flate data before the stop", "/Filter/FlateDecode", raw, 1, true, Kind::MalformedObject, 0},
        {"TIFF at the limit", tiffParameters, tiff, 60, false, Kind::None, 60},
        {"TIFF stopped at the limit", tiffParameters, tiff, 59, true, Kind::None, 59},
        {"PNG at the limit", pngParameters, Deflate(png), 60, false, Kind::None, 60},
        {"PNG one row past the limit", pngParameters, Deflate(png), 55, false, Kind::TooLarge, 0},
        {"PNG one byte past the limit", pngParameters, Deflate(png), 59, false, Kind::TooLarge, 0},
        {"PNG stopped a row before the end", pngParameters, Deflate(png), 55, true, Kind::None, 55},
        {"PNG stopped inside a row", pngParameters, Deflate(png), 57, true, Kind::None, 57},
        {"PNG row cut short at the end", pngParameters, Deflate(png + "\x02\x01\x01"), 1000, false,
         Kind::MalformedObject, 0},
        {"PNG row cut short after the stop", pngParameters, Deflate(png + "\x02\x01\x01"), 60, true, Kind::None, 60},
        {"PNG row cut short before the stop", pngParameters, Deflate(png + "\x02\x01\x01"), 61, true,
         Kind::MalformedObject, 0},
        {"PNG tag 7", pngParameters, Deflate(png + "\x07" + raw.substr(0, 5)), 1000, false, Kind::MalformedObject, 0},
        {"PNG tag 5 before the stop", pngParameters, Deflate(png + "\x05" + raw.substr(0, 5)), 65, true,
         Kind::MalformedObject, 0},
        {"PNG tag 255 after the stop", pngParameters, Deflate(png + "\xff" + raw.substr(0, 5)), 60, true, Kind::None,
         60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TStreamFilter filter = FilterFor(c.parameters);
        std::string decoded;
        ASSERT_EQ(Decode(filter, c.data, c.limit, c.upTo, decoded), c.kind);
        if (c.kind == Kind::None) {
            // A success must yield exactly raw's first length bytes.
            EXPECT_EQ(decoded, raw.substr(0, c.length));
        }
    }
}

TEST(StreamFilter, RefusedDictionaries) {
    // #61 escapes in names are accepted, and null stands for an absent entry. Predictor 1 means
    // none, so it needs no filter. Wrong types give MalformedObject. LZW, a chain of two filters,
    // Predictor 5, Colors 5, Columns 0, 16-bit components, and a predictor with no Flate filter
    // all give UnsupportedFilter.
    const std::pair<const char*, Kind> cases[] = {
        {"/Filter/Fl#61teDecode/DecodeParms null", Kind::None},
        {"/Filter null/DecodeParms<</Predictor 1>>", Kind::None},
        {"/Filter 5", Kind::MalformedObject},
        {"/Filter(FlateDecode)", Kind::MalformedObject},
        {"/Filter[/FlateDecode 1]", Kind::MalformedObject},
        {"/Filter<</FlateDecode 1>>", Kind::MalformedObject},
        {"/Filter/LZWDecode", Kind::UnsupportedFilter},
        {"/Filter[/ASCIIHexDecode/FlateDecode]", Kind::UnsupportedFilter},
        {"/Filter/FlateDecode/DecodeParms 5", Kind::MalformedObject},
        {"/Filter/FlateDecode/DecodeParms<</Predictor/Up>>", Kind::MalformedObject},
        {"/Filter/FlateDecode/DecodeParms<</Predictor 5>>", Kind::UnsupportedFilter},
        {"/Filter/FlateDecode/DecodeParms<</Predictor 12/Colors 5>>", Kind::UnsupportedFilter},
        {"/Filter/FlateDecode/DecodeParms<</Predictor 12/Columns 0>>", Kind::UnsupportedFilter},
        {"/Filter/FlateDecode/DecodeParms<</Predictor 2/BitsPerComponent 16>>", Kind::UnsupportedFilter},
        {"/DecodeParms<</Predictor 12/Columns 5>>", Kind::UnsupportedFilter},
        {"/Filter null/DecodeParms<</Predictor 2>>", Kind::UnsupportedFilter},
    };
    for (const auto& [parameters, kind] : cases) {
        TStreamFilter filter;
        const TPdfRefusal refusal = filter.ReadDictionary(std::string("<</Length 9") + parameters + ">>");
        EXPECT_EQ(refusal.Kind, kind) << parameters << ": " << refusal.Text;
    }
}

}  // namespace
