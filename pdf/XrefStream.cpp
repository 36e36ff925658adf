#include "pdf/XrefStream.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pdf/PdfDictionaryKeys.h"
#include "pdf/PdfDictionaryValues.h"
#include "pdf/PdfSyntax.h"
#include "pdf/StreamFilter.h"

using PdfDictionaryValues::ValueOf;

namespace {

using TResult = TXrefStream::TResult;

// The integer at pos (after white space); false when none stands there.
bool ReadInteger(const UnicodeString& text, int& pos, int64_t& value) {
    pos = TPdfSyntax::SkipSpace(text, pos);
    int p = pos;
    while (p <= text.Length() && text[p] >= u'0' && text[p] <= u'9' && p - pos < 18) ++p;
    if (p == pos || (p <= text.Length() && TPdfSyntax::IsRegular(text[p]))) return false;
    value = 0;
    for (int i = pos; i < p; ++i) value = value * 10 + (text[i] - u'0');
    pos = p;
    return true;
}

// A value's text that is one integer.
bool IntegerText(const UnicodeString& text, int64_t& value) {
    int pos = 1;
    return !text.IsEmpty() && ReadInteger(text, pos, value) && pos == text.Length() + 1;
}

bool IntegerValue(const UnicodeString& dictionary, const UnicodeString& key, int64_t& value) {
    return IntegerText(ValueOf(dictionary, key), value);
}

// The integers of an array value "[a b c]".
bool IntegerArray(const UnicodeString& text, std::vector<int64_t>& values) {
    if (text.IsEmpty() || text[1] != u'[') return false;
    int pos = 2;
    for (;;) {
        pos = TPdfSyntax::SkipSpace(text, pos);
        if (pos > text.Length()) return false;
        if (text[pos] == u']') return pos == text.Length();
        int64_t value = 0;
        if (!ReadInteger(text, pos, value)) return false;
        values.push_back(value);
    }
}

// Inflates data, at most about limit bytes of it, handing each piece to sink.
template <typename Sink>
bool InflateInto(const uint8_t* data, int64_t size, int64_t limit, const Sink& sink) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(size);
    char buffer[65536];
    int status = Z_OK;
    for (int64_t done = 0; status == Z_OK && done <= limit;) {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        status = inflate(&zs, Z_NO_FLUSH);
        const auto count = static_cast<int64_t>(sizeof buffer - zs.avail_out);
        sink(buffer, std::min(count, limit + 1 - done));
        done += count;
        if (status == Z_BUF_ERROR && zs.avail_in == 0) break;  // data ends without the end marker
    }
    inflateEnd(&zs);
    return status == Z_OK || status == Z_STREAM_END || status == Z_BUF_ERROR;
}

// Inflates twice, first only counting: the bytes then go into memory of
// exactly their size, never into a buffer grown by copying, which for a
// stream of hundreds of megabytes would hold them twice at a time. Data
// that inflates into one piece (most streams) is kept from the first pass.
bool Inflate(const uint8_t* data, int64_t size, int64_t limit, std::string& out) {
    int64_t count = 0;
    int pieces = 0;
    const auto counted = [&](const char* bytes, int64_t n) {
        if (pieces++ == 0) out.assign(bytes, static_cast<size_t>(n));
        count += n;
    };
    if (!InflateInto(data, size, limit, counted)) return false;
    if (pieces <= 1) return true;
    std::string().swap(out);
    out.resize(static_cast<size_t>(count));
    int64_t at = 0;
    return InflateInto(data, size, limit, [&](const char* bytes, int64_t n) {
        std::memcpy(out.data() + at, bytes, static_cast<size_t>(n));
        at += n;
    });
}

}  // namespace

int TXrefStream::BytesFor(int64_t value) {
    int bytes = 1;
    while (bytes < 8 && (value >> (8 * bytes)) != 0) ++bytes;
    return bytes;
}

bool TXrefStream::WidenOffsets(int bytes) {
    if (UsesPredictor()) {
        if (Colors != 1 || Columns != RowWidth()) return false;
        Columns += bytes - W[1];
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

void PutField(char* at, int width, int64_t value) {
    for (int i = width - 1; i >= 0; --i, value >>= 8) at[i] = static_cast<char>(value & 0xFF);
}

}  // namespace

void TXrefStream::SetOffset(int64_t index, int64_t offset) {
    PutField(Raw.data() + index * RowWidth() + W[0], W[1], offset);
}

void TXrefStream::SetRows(const std::vector<TXrefStreamRow>& rows) {
    Raw.assign(rows.size() * static_cast<size_t>(RowWidth()), '\0');
    for (size_t r = 0; r < rows.size(); ++r) {
        char* at = Raw.data() + r * static_cast<size_t>(RowWidth());
        PutField(at, W[0], rows[r].Type);
        PutField(at + W[0], W[1], rows[r].Field2);
        PutField(at + W[0] + W[1], W[2], rows[r].Field3);
    }
}

int64_t TXrefStream::RowOf(int64_t objectNumber) const {
    int64_t before = 0;
    for (const auto& [first, count] : Index) {
        if (objectNumber >= first && objectNumber < first + count) return before + objectNumber - first;
        before += count;
    }
    return -1;
}

TResult TXrefStream::ReadDictionary(const UnicodeString& dictionary, int64_t maxRows) {
    return ReadDictionary(TPdfDictionaryKeys(dictionary), maxRows);
}

TResult TXrefStream::ReadDictionary(const TPdfDictionaryKeys& dictionary, int64_t maxRows) {
    std::vector<int64_t> w;
    if (!IntegerArray(dictionary.ValueOf(u"/W"), w) || w.size() != 3) return TResult::Broken;
    for (int i = 0; i < 3; ++i) {
        if (w[static_cast<size_t>(i)] > 8) return TResult::Unsupported;
        W[i] = static_cast<int>(w[static_cast<size_t>(i)]);
    }
    if (RowWidth() == 0) return TResult::Broken;
    int64_t size = 0;
    if (!IntegerText(dictionary.ValueOf(u"/Size"), size)) return TResult::Broken;
    const UnicodeString index = dictionary.ValueOf(u"/Index");
    std::vector<int64_t> pairs;
    if (index.IsEmpty())
        pairs = {0, size};
    else if (!IntegerArray(index, pairs) || pairs.size() % 2 != 0)
        return TResult::Broken;
    int64_t rows = 0;
    for (size_t i = 0; i < pairs.size(); i += 2) {
        if (pairs[i] > INT32_MAX || pairs[i + 1] > INT32_MAX || pairs[i] + pairs[i + 1] - 1 > INT32_MAX)
            return TResult::Broken;
        rows += pairs[i + 1];
        if (rows > maxRows) return TResult::Broken;
        Index.emplace_back(pairs[i], pairs[i + 1]);
    }

    std::vector<UnicodeString> filters;
    if (!TStreamFilter::FilterNames(dictionary.ValueOf(u"/Filter"), filters)) return TResult::Unsupported;
    if (filters.size() > 1 || (filters.size() == 1 && filters[0] != u"/FlateDecode")) return TResult::Unsupported;
    Flate = filters.size() == 1;
    UnicodeString parameters = dictionary.ValueOf(u"/DecodeParms");
    if (!parameters.IsEmpty() && parameters[1] == u'[')
        parameters = parameters.SubString(2, parameters.Length() - 2).Trim();
    if (!parameters.IsEmpty() && parameters != u"null") {
        if (TPdfSyntax::DictionaryOpening(parameters) != 1 || !TPdfSyntax::IsWellFormedDictionary(parameters))
            return TResult::Broken;
        int64_t predictor = 1;
        if (TPdfSyntax::FindKey(parameters, u"/Predictor") && !IntegerValue(parameters, u"/Predictor", predictor))
            return TResult::Broken;
        if (TPdfSyntax::FindKey(parameters, u"/Columns") && !IntegerValue(parameters, u"/Columns", Columns))
            return TResult::Broken;
        if (TPdfSyntax::FindKey(parameters, u"/Colors") && !IntegerValue(parameters, u"/Colors", Colors))
            return TResult::Broken;
        if (TPdfSyntax::FindKey(parameters, u"/BitsPerComponent") &&
            !IntegerValue(parameters, u"/BitsPerComponent", BitsPerComponent))
            return TResult::Broken;
        if (!(predictor == 1 || predictor == 2 || (predictor >= 10 && predictor <= 15))) return TResult::Unsupported;
        if (BitsPerComponent != 8 || Colors < 1 || Colors > 4 || Columns < 1 || Columns > 1 << 20)
            return TResult::Unsupported;
        Predictor = static_cast<int>(predictor);
    }
    return TResult::Done;
}

TResult TXrefStream::Decode(const uint8_t* data, int64_t size) {
    int64_t rows = 0;
    for (const auto& range : Index) rows += range.second;
    const int64_t needed = rows * RowWidth();
    const int64_t rowBytes = Columns * Colors;
    // Room for the predictor's tag bytes, and no more than that is inflated.
    // Nothing is set aside for the stated rows: memory grows with the data.
    const int64_t limit = needed + needed / rowBytes + 2 * rowBytes + 16;
    std::string raw;
    if (Flate) {
        if (!Inflate(data, size, limit, raw)) return TResult::Broken;
    } else {
        raw.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(std::min(size, limit)));
    }
    if (!Unpredict(raw) || static_cast<int64_t>(raw.size()) < needed) return TResult::Broken;
    raw.resize(static_cast<size_t>(needed));
    Raw = std::move(raw);
    return TResult::Done;
}

// Undoes the predictor in place: a PNG row's decoded bytes never reach
// beyond its encoded ones, so no second copy of the data is needed.
bool TXrefStream::Unpredict(std::string& data) const {
    const auto width = static_cast<size_t>(Columns * Colors);
    const auto pixel = static_cast<size_t>(Colors);
    if (Predictor == 2) {
        for (size_t row = 0; row < data.size(); row += width)
            for (size_t i = row + pixel; i < std::min(row + width, data.size()); ++i)
                data[i] = static_cast<char>(data[i] + data[i - pixel]);
        return true;
    }
    if (Predictor < 10) return true;
    auto* bytes = reinterpret_cast<uint8_t*>(data.data());
    size_t out = 0;
    for (size_t at = 0; at + 1 + width <= data.size(); at += 1 + width, out += width) {
        const uint8_t tag = bytes[at];
        uint8_t* row = bytes + out;
        const uint8_t* up = out >= width ? row - width : nullptr;
        for (size_t i = 0; i < width; ++i) {
            const int left = i >= pixel ? row[i - pixel] : 0;
            const int above = up != nullptr ? up[i] : 0;
            const int aboveLeft = up != nullptr && i >= pixel ? up[i - pixel] : 0;
            int add = 0;
            switch (tag) {
                case 0: add = 0; break;
                case 1: add = left; break;
                case 2: add = above; break;
                case 3: add = (left + above) / 2; break;
                case 4: add = TStreamFilter::Paeth(left, above, aboveLeft); break;
                default: return false;
            }
            row[i] = static_cast<uint8_t>(bytes[at + 1 + i] + add);
        }
    }
    data.resize(out);
    return true;
}

template <typename Sink>
void TXrefStream::Predict(const Sink& sink) const {
    constexpr size_t kPiece = 1 << 20;
    if (Predictor == 1) {
        for (size_t at = 0; at < Raw.size(); at += kPiece) sink(Raw.data() + at, std::min(kPiece, Raw.size() - at));
        return;
    }
    // Row by row over the data padded with zeros to whole rows, gathered into
    // pieces; PNG rows all tagged "up", which any PNG predictor value allows.
    const auto width = static_cast<size_t>(Columns * Colors);
    const auto pixel = static_cast<size_t>(Colors);
    const auto byte = [&](size_t at) { return at < Raw.size() ? static_cast<uint8_t>(Raw[at]) : uint8_t{0}; };
    std::string out;
    out.reserve(kPiece + width + 1);
    for (size_t at = 0; at < Raw.size(); at += width) {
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

std::string TXrefStream::Encode() const {
    std::string encoded;
    if (!Flate) {
        Predict([&](const char* bytes, size_t count) { encoded.append(bytes, count); });
        return encoded;
    }
    // Compressed as it is predicted, so that no second copy of the rows is made.
    z_stream zs{};
    // A small stream gets small hash tables: setting up the default ones
    // costs more than compressing a few hundred bytes, in a file of many
    // updates once per update.
    const int memoryLevel = Raw.size() < (1u << 16) ? 1 : 8;
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, memoryLevel, Z_DEFAULT_STRATEGY);
    char buffer[65536];
    const auto deflateSome = [&](const char* bytes, size_t count, int flush) {
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
        zs.avail_in = static_cast<uInt>(count);
        int status = Z_OK;
        do {
            zs.next_out = reinterpret_cast<Bytef*>(buffer);
            zs.avail_out = sizeof buffer;
            status = deflate(&zs, flush);
            encoded.append(buffer, sizeof buffer - zs.avail_out);
        } while (zs.avail_out == 0 || (flush == Z_FINISH && status == Z_OK));
    };
    Predict([&](const char* bytes, size_t count) { deflateSome(bytes, count, Z_NO_FLUSH); });
    deflateSome(nullptr, 0, Z_FINISH);
    deflateEnd(&zs);
    return encoded;
}
