// Loads arbitrary bytes as a JSON document (the first byte picks the text
// encoding, Detect included). Beyond "no crash, no hang": a document that
// loads and can be saved reads back from what was saved, and saving it
// again gives the same bytes.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/FileData.h"
#include "foundation/JsonIo.h"
#include "platform/JsonExceptions.h"

using orvik::file::TFileData;
using orvik::file::TFileEncoding;
using orvik::json_io::TJsonIo;

namespace {

std::string Bytes(const TMemoryStream& stream) {
    return {reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size())};
}

// Saved texts are bounded far below the tool's bound: indented text grows
// with the square of the nesting depth, so an input of a few kilobytes can be
// written as megabytes, which this instrumented build takes many seconds
// over. 128 Ki characters still take some 250 levels of nesting.
constexpr size_t kMaxTextLength = size_t{128} << 10;

// The saved bytes of a document, or false when the writer refuses it (a
// member without a name, as a JSON object may have, or a text too long).
bool Save(TFileData& data, std::string& bytes) {
    TMemoryStream stream;
    TJsonIo io(&data, 2);
    io.MaxTextLength = kMaxTextLength;
    try {
        if (!io.SaveToStream(&stream, TFileEncoding::Utf8)) std::abort();
    } catch (const EJsonWriterException&) {
        return false;
    }
    bytes = Bytes(stream);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const auto encoding = static_cast<TFileEncoding>(data[0] % 9);  // 8 is invalid
    TMemoryStream input;
    input.Write(data + 1, static_cast<int64_t>(size - 1));
    input.SetPosition(0);

    TFileData document;
    try {
        if (!TJsonIo::LoadFromStream(&input, &document, encoding)) return 0;
    } catch (const EJsonReaderException&) {
        return 0;
    }
    std::string first;
    if (!Save(document, first)) return 0;

    TMemoryStream saved;
    saved.Write(first.data(), static_cast<int64_t>(first.size()));
    saved.SetPosition(0);
    TFileData again;
    if (!TJsonIo::LoadFromStream(&saved, &again, TFileEncoding::Utf8)) std::abort();
    std::string second;
    if (!Save(again, second) || second != first) std::abort();
    return 0;
}
