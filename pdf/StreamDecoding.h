#pragma once
// Decoding a stream's data only to read it, never to write it again: the
// filters that readers apply to any stream, one after another as /Filter
// lists them, with their /DecodeParms. FlateDecode (with a PNG or TIFF
// predictor, see TStreamFilter), LZWDecode (without a predictor),
// ASCIIHexDecode, ASCII85Decode and RunLengthDecode, also by their short
// names; any other filter cannot be decoded here.

#include <cstdint>
#include <string>
#include <string_view>

namespace StreamDecoding {

struct TDecoded {
    std::string Bytes;
    // Why the data could not be decoded ("filter /DCTDecode", "not valid
    // ASCIIHexDecode data"); empty when it was.
    std::string Failure;
};

// The data of a stream whose dictionary text is given, decoded by every
// filter it names. Each step's output is bounded by limit bytes: more fails.
TDecoded Decode(std::string_view dictionary, const uint8_t* data, int64_t size, int64_t limit);

}  // namespace StreamDecoding
