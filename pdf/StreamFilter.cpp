#include "pdf/StreamFilter.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "pdf/PdfDictionary.h"
#include "pdf/PdfLexer.h"

namespace {

// Input handed to zlib at a time: its counts are 32-bit.
constexpr int64_t kInflatePiece = int64_t{1} << 30;

// Inflates data, handing sink its first most bytes piece by piece. None when
// the data ends within them (with or without zlib's end marker: data cut
// short is taken as far as it goes, as readers do); TooLarge when it holds
// more (inflating stops there); MalformedObject when it is not zlib data
// before that point.
template <typename Sink>
TPdfRefusalKind InflateInto(const uint8_t* data, int64_t size, int64_t most, const Sink& sink) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) throw std::bad_alloc();
    const uint8_t* next = data;
    int64_t left = size;
    char buffer[65536];
    int status = Z_OK;
    int64_t done = 0;
    while (status == Z_OK && done <= most) {
        if (zs.avail_in == 0 && left > 0) {
            const int64_t piece = std::min(left, kInflatePiece);
            zs.next_in = const_cast<Bytef*>(next);
            zs.avail_in = static_cast<uInt>(piece);
            next += piece;
            left -= piece;
        }
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        status = inflate(&zs, Z_NO_FLUSH);
        const auto produced = static_cast<int64_t>(sizeof buffer - zs.avail_out);
        if (done < most) sink(buffer, std::min(produced, most - done));
        done += produced;
        if (status == Z_BUF_ERROR && zs.avail_in == 0 && left == 0) break;  // ends without the end marker
    }
    inflateEnd(&zs);
    if (done > most) return TPdfRefusalKind::TooLarge;
    return status == Z_STREAM_END || status == Z_BUF_ERROR ? TPdfRefusalKind::None : TPdfRefusalKind::MalformedObject;
}

// Data shorter than this is stored rather than compressed: setting zlib's
// compressor up and building its code tables costs thousands of times more
// than a few bytes are worth, and a file of many updates has a stream of a
// few rows per update, each encoded again whenever an offset in it moves.
constexpr int64_t kLargestStored = 64;

// The bytes as zlib data holding one stored deflate block: the zlib header,
// the block's header and lengths, the bytes and their Adler-32 checksum.
std::string StoredZlib(std::string_view bytes) {
    const auto length = static_cast<uint16_t>(bytes.size());
    std::string out = {'\x78', '\x01', '\x01'};
    for (const uint16_t value : {length, static_cast<uint16_t>(~length)}) {
        out += static_cast<char>(value & 0xFF);
        out += static_cast<char>(value >> 8);
    }
    out.append(bytes);
    const uLong sum =
        adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((sum >> shift) & 0xFF);
    return out;
}

// Deflates the bytes handed to it into out as they come. A stream under
// 64 KiB gets small hash tables, as setting up the default ones costs more
// than compressing a few hundred bytes (in a file of many updates, once per
// update). A smaller window saves nothing measurable there, so every stream
// keeps zlib's default one.
class TDeflater {
public:
    explicit TDeflater(int64_t size) {
        const int memoryLevel = size < (int64_t{1} << 16) ? 1 : 8;
        if (deflateInit2(&Zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, memoryLevel, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
    }
    ~TDeflater() { deflateEnd(&Zs); }
    TDeflater(const TDeflater&) = delete;
    TDeflater& operator=(const TDeflater&) = delete;

    void Add(const char* bytes, size_t count, std::string& out) { Run(bytes, count, Z_NO_FLUSH, out); }
    void Finish(std::string& out) { Run(nullptr, 0, Z_FINISH, out); }

private:
    void Run(const char* bytes, size_t count, int flush, std::string& out) {
        Zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
        Zs.avail_in = static_cast<uInt>(count);
        int status = Z_OK;
        do {
            Zs.next_out = reinterpret_cast<Bytef*>(Buffer);
            Zs.avail_out = sizeof Buffer;
            status = deflate(&Zs, flush);
            out.append(Buffer, sizeof Buffer - Zs.avail_out);
        } while (Zs.avail_out == 0 || (flush == Z_FINISH && status == Z_OK));
    }

    z_stream Zs{};
    char Buffer[65536];
};

}  // namespace

int TStreamFilter::Paeth(int left, int up, int upLeft) {
    const int p = left + up - upLeft;
    const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
    if (pa <= pb && pa <= pc) return left;
    return pb <= pc ? up : upLeft;
}

std::optional<std::vector<std::string>> TStreamFilter::FilterNames(std::string_view value) {
    std::vector<std::string> names;
    if (value.empty() || value == "null") return names;
    const TPdfLexer lexer(value);
    const bool array = value[0] == '[';
    for (size_t p = lexer.SkipSpace(array ? 1 : 0); p < value.size();) {
        if (array && value[p] == ']') return p + 1 == value.size() ? std::optional(names) : std::nullopt;
        if (value[p] != '/') return std::nullopt;
        names.push_back(*lexer.DecodedName(p));
        p = lexer.ValueAfterName(p);
    }
    if (array) return std::nullopt;
    return names;
}

TPdfRefusal TStreamFilter::ReadDictionary(std::string_view dictionary) {
    return ReadDictionary(TPdfDictionary(dictionary));
}

TPdfRefusal TStreamFilter::ReadDictionary(const TPdfDictionary& dictionary) {
    return ReadValues(dictionary.ValueOf("/Filter").value_or(""), dictionary.ValueOf("/DecodeParms").value_or(""));
}

namespace {

// The text without bytes up to the blank at either end.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && static_cast<uint8_t>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<uint8_t>(text.back()) <= ' ') text.remove_suffix(1);
    return text;
}

}  // namespace

TPdfRefusal TStreamFilter::ReadValues(std::string_view filter, std::string_view parameters) {
    const std::optional<std::vector<std::string>> names = FilterNames(filter);
    if (!names) return {TPdfRefusalKind::MalformedObject, "/Filter " + std::string(filter)};
    if (names->size() > 1 || (names->size() == 1 && (*names)[0] != "/FlateDecode"))
        return {TPdfRefusalKind::UnsupportedFilter, "filter " + std::string(filter)};
    Flate = names->size() == 1;
    // An array of one dictionary: its brackets go.
    if (!parameters.empty() && parameters[0] == '[')
        parameters = Trimmed(parameters.substr(1, parameters.size() < 2 ? 0 : parameters.size() - 2));
    if (parameters.empty() || parameters == "null") return {};
    const TPdfDictionary dictionary(parameters);
    if (TPdfDictionary::Opening(parameters) != 0 || !dictionary.IsWellFormed())
        return {TPdfRefusalKind::MalformedObject, "/DecodeParms not a dictionary"};
    int64_t predictor = 1;
    const auto read = [&](std::string_view key, int64_t& value) {
        if (!dictionary.Find(key)) return true;
        const std::optional<int64_t> number = dictionary.IntegerValue(key);
        if (number) value = *number;
        return number.has_value();
    };
    if (!read("/Predictor", predictor) || !read("/Columns", Columns) || !read("/Colors", Colors) ||
        !read("/BitsPerComponent", BitsPerComponent))
        return {TPdfRefusalKind::MalformedObject, "/DecodeParms value not a number"};
    if (!(predictor == 1 || predictor == 2 || (predictor >= 10 && predictor <= 15)))
        return {TPdfRefusalKind::UnsupportedFilter, "predictor " + std::to_string(predictor)};
    if (BitsPerComponent != 8 || Colors < 1 || Colors > 4 || Columns < 1 || Columns > LargestColumns)
        return {TPdfRefusalKind::UnsupportedFilter, "predictor rows other than 8-bit, 1 to 4 colours"};
    if (predictor != 1 && !Flate) return {TPdfRefusalKind::UnsupportedFilter, "predictor without FlateDecode"};
    Predictor = static_cast<int>(predictor);
    return {};
}

TPdfRefusalKind TStreamFilter::Decode(const uint8_t* data, int64_t size, int64_t limit, std::string& out) const {
    return DecodeWithin(data, size, limit, false, out);
}

TPdfRefusalKind TStreamFilter::DecodeUpTo(const uint8_t* data, int64_t size, int64_t limit, std::string& out) const {
    return DecodeWithin(data, size, limit, true, out);
}

int64_t TStreamFilter::EncodedLength(int64_t limit, bool stopAtLimit) const {
    if (Predictor < 10) return limit;
    const int64_t rows = stopAtLimit ? (limit + RowBytes() - 1) / RowBytes() : limit / RowBytes();
    return rows * (RowBytes() + 1);
}

// Flate data is inflated twice, first only counting: the bytes then go
// into memory of exactly their size, never into a buffer grown by copying,
// which for a stream of hundreds of megabytes would hold them twice at a
// time. Data that inflates into one piece (most streams) is kept from the
// first pass.
TPdfRefusalKind TStreamFilter::DecodeWithin(const uint8_t* data, int64_t size, int64_t limit, bool stopAtLimit,
                                            std::string& out) const {
    out.clear();
    // Far beyond any memory, and the tag bytes added to it still fit.
    limit = std::clamp<int64_t>(limit, 0, INT64_MAX / 4);
    const int64_t most = EncodedLength(limit, stopAtLimit);
    int64_t length = std::min(size, most);
    TPdfRefusalKind kind = size > most ? TPdfRefusalKind::TooLarge : TPdfRefusalKind::None;
    int pieces = 0;
    if (Flate) {
        length = 0;
        kind = InflateInto(data, size, most, [&](const char* bytes, int64_t n) {
            if (pieces++ == 0) out.assign(bytes, static_cast<size_t>(n));
            length += n;
        });
    }
    if (kind == TPdfRefusalKind::MalformedObject || (kind == TPdfRefusalKind::TooLarge && !stopAtLimit)) {
        std::string().swap(out);
        return kind;
    }
    if (!Flate) {
        out.resize(static_cast<size_t>(length));
        if (length > 0) std::memcpy(out.data(), data, static_cast<size_t>(length));
    } else if (pieces > 1) {
        std::string().swap(out);
        out.resize(static_cast<size_t>(length));
        int64_t at = 0;
        InflateInto(data, size, length, [&](const char* bytes, int64_t n) {
            std::memcpy(out.data() + at, bytes, static_cast<size_t>(n));
            at += n;
        });
    }
    if (!Unpredict(out)) return TPdfRefusalKind::MalformedObject;
    if (static_cast<int64_t>(out.size()) > limit) out.resize(static_cast<size_t>(limit));
    return TPdfRefusalKind::None;
}

// Undoes the predictor in place: a PNG row's decoded bytes never reach
// beyond its encoded ones, so no second copy of the data is needed.
bool TStreamFilter::Unpredict(std::string& data) const {
    const auto width = static_cast<size_t>(RowBytes());
    const auto pixel = static_cast<size_t>(Colors);
    if (Predictor == 2) {
        for (size_t row = 0; row < data.size(); row += width)
            for (size_t i = row + pixel; i < std::min(row + width, data.size()); ++i)
                data[i] = static_cast<char>(data[i] + data[i - pixel]);
        return true;
    }
    if (Predictor < 10) return true;
    if (data.size() % (width + 1) != 0) return false;
    auto* bytes = reinterpret_cast<uint8_t*>(data.data());
    size_t out = 0;
    for (size_t at = 0; at < data.size(); at += 1 + width, out += width) {
        const uint8_t tag = bytes[at];
        if (tag > 4) return false;
        uint8_t* row = bytes + out;
        const uint8_t* up = out >= width ? row - width : nullptr;
        for (size_t i = 0; i < width; ++i) {
            const int left = i >= pixel ? row[i - pixel] : 0;
            const int above = up != nullptr ? up[i] : 0;
            const int aboveLeft = up != nullptr && i >= pixel ? up[i - pixel] : 0;
            const int add = tag == 1   ? left
                            : tag == 2 ? above
                            : tag == 3 ? (left + above) / 2
                            : tag == 4 ? Paeth(left, above, aboveLeft)
                                       : 0;
            row[i] = static_cast<uint8_t>(bytes[at + 1 + i] + add);
        }
    }
    data.resize(out);
    return true;
}

// Hands the predicted bytes to sink piece by piece, so that no predicted
// copy of the whole data is made.
template <typename Sink>
void TStreamFilter::Predict(std::string_view data, const Sink& sink) const {
    constexpr size_t kPiece = 1 << 20;
    if (Predictor == 1) {
        for (size_t at = 0; at < data.size(); at += kPiece) sink(data.data() + at, std::min(kPiece, data.size() - at));
        return;
    }
    // Row by row over the data padded with zeros to whole rows, gathered into
    // pieces; PNG rows all tagged "up", which any PNG predictor value allows.
    const auto width = static_cast<size_t>(RowBytes());
    const auto pixel = static_cast<size_t>(Colors);
    const auto byte = [&](size_t at) { return at < data.size() ? static_cast<uint8_t>(data[at]) : uint8_t{0}; };
    std::string out;
    out.reserve(kPiece + width + 1);
    for (size_t at = 0; at < data.size(); at += width) {
        if (Predictor == 2) {
            for (size_t i = 0; i < width; ++i)
                out += static_cast<char>(byte(at + i) - (i >= pixel ? byte(at + i - pixel) : 0));
        } else {
            out += '\x02';
            for (size_t i = 0; i < width; ++i)
                out += static_cast<char>(byte(at + i) - (at >= width ? byte(at - width + i) : 0));
        }
        if (out.size() >= kPiece) {
            sink(out.data(), out.size());
            out.clear();
        }
    }
    if (!out.empty()) sink(out.data(), out.size());
}

std::string TStreamFilter::Encode(std::string_view raw) const {
    std::string encoded;
    if (!Flate) {
        Predict(raw, [&](const char* bytes, size_t count) { encoded.append(bytes, count); });
        return encoded;
    }
    // Deflated as it is predicted; the tag bytes add about one in RowBytes().
    const auto predicted =
        static_cast<int64_t>(raw.size()) + (Predictor >= 10 ? static_cast<int64_t>(raw.size()) / RowBytes() + 1 : 0);
    if (predicted < kLargestStored) {
        std::string rows;
        Predict(raw, [&](const char* bytes, size_t count) { rows.append(bytes, count); });
        return StoredZlib(rows);
    }
    TDeflater deflater(predicted);
    Predict(raw, [&](const char* bytes, size_t count) { deflater.Add(bytes, count, encoded); });
    deflater.Finish(encoded);
    return encoded;
}
