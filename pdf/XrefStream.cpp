#include "pdf/XrefStream.h"

#include <zlib.h>

#include <cstdlib>

#include "pdf/PdfSyntax.h"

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

// The value of key in the dictionary text; empty when absent.
UnicodeString ValueOf(const UnicodeString& dictionary, const UnicodeString& key) {
    const int at = TPdfSyntax::FindKey(dictionary, key);
    if (at == 0) return {};
    const int start = TPdfSyntax::ValueAfterKey(dictionary, at);
    const int end = TPdfSyntax::SkipValue(dictionary, start);
    if (end == 0) return {};
    return dictionary.SubString(start, end - start);
}

bool IntegerValue(const UnicodeString& dictionary, const UnicodeString& key, int64_t& value) {
    const UnicodeString text = ValueOf(dictionary, key);
    int pos = 1;
    return !text.IsEmpty() && ReadInteger(text, pos, value) && pos == text.Length() + 1;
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

// The names of a /Filter value (absent, null, a name or an array of names),
// escapes decoded; false for anything else.
bool FilterNames(const UnicodeString& value, std::vector<UnicodeString>& names) {
    if (value.IsEmpty() || value == u"null") return true;
    const bool array = value[1] == u'[';
    for (int pos = TPdfSyntax::SkipSpace(value, array ? 2 : 1); pos <= value.Length();) {
        if (array && value[pos] == u']') return pos == value.Length();
        if (value[pos] != u'/') return false;
        names.push_back(TPdfSyntax::DecodedName(value, pos));
        pos = TPdfSyntax::ValueAfterKey(value, pos);
    }
    return !array;
}

bool Inflate(const uint8_t* data, int64_t size, int64_t limit, std::string& out) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(size);
    char buffer[65536];
    int status = Z_OK;
    while (status == Z_OK && static_cast<int64_t>(out.size()) <= limit) {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        status = inflate(&zs, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - zs.avail_out);
        if (status == Z_BUF_ERROR && zs.avail_in == 0) break;  // data ends without the end marker
    }
    inflateEnd(&zs);
    return status == Z_OK || status == Z_STREAM_END || status == Z_BUF_ERROR;
}

int Paeth(int left, int up, int upLeft) {
    const int p = left + up - upLeft;
    const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
    if (pa <= pb && pa <= pc) return left;
    return pb <= pc ? up : upLeft;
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
    W[1] = bytes;
    return true;
}

TResult TXrefStream::ReadDictionary(const UnicodeString& dictionary, int64_t maxRows) {
    std::vector<int64_t> w;
    if (!IntegerArray(ValueOf(dictionary, u"/W"), w) || w.size() != 3) return TResult::Broken;
    for (int i = 0; i < 3; ++i) {
        if (w[static_cast<size_t>(i)] > 8) return TResult::Unsupported;
        W[i] = static_cast<int>(w[static_cast<size_t>(i)]);
    }
    if (RowWidth() == 0) return TResult::Broken;
    int64_t size = 0;
    if (!IntegerValue(dictionary, u"/Size", size)) return TResult::Broken;
    const UnicodeString index = ValueOf(dictionary, u"/Index");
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
    if (!FilterNames(ValueOf(dictionary, u"/Filter"), filters)) return TResult::Unsupported;
    if (filters.size() > 1 || (filters.size() == 1 && filters[0] != u"/FlateDecode")) return TResult::Unsupported;
    Flate = filters.size() == 1;
    UnicodeString parameters = ValueOf(dictionary, u"/DecodeParms");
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
    const int64_t limit = needed + needed / rowBytes + 2 * rowBytes + 16;
    std::string raw;
    if (Flate) {
        if (!Inflate(data, size, limit, raw)) return TResult::Broken;
    } else {
        raw.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
    }
    if (!Unpredict(raw) || static_cast<int64_t>(raw.size()) < needed) return TResult::Broken;
    Rows.clear();
    Rows.reserve(static_cast<size_t>(rows));
    const auto* p = reinterpret_cast<const uint8_t*>(raw.data());
    const auto field = [&](int width, int64_t fallback) {
        if (width == 0) return fallback;
        int64_t value = 0;
        for (int i = 0; i < width; ++i) value = (value << 8) | *p++;
        return value;
    };
    for (int64_t r = 0; r < rows; ++r) {
        TXrefStreamRow row;
        row.Type = field(W[0], 1);
        row.Field2 = field(W[1], 0);
        row.Field3 = field(W[2], 0);
        Rows.push_back(row);
    }
    return TResult::Done;
}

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
    std::string out;
    std::string previous(width, '\0');
    for (size_t at = 0; at + 1 + width <= data.size(); at += 1 + width) {
        const auto tag = static_cast<uint8_t>(data[at]);
        std::string row = data.substr(at + 1, width);
        for (size_t i = 0; i < width; ++i) {
            const int left = i >= pixel ? static_cast<uint8_t>(row[i - pixel]) : 0;
            const int up = static_cast<uint8_t>(previous[i]);
            const int upLeft = i >= pixel ? static_cast<uint8_t>(previous[i - pixel]) : 0;
            int add = 0;
            switch (tag) {
                case 0: add = 0; break;
                case 1: add = left; break;
                case 2: add = up; break;
                case 3: add = (left + up) / 2; break;
                case 4: add = Paeth(left, up, upLeft); break;
                default: return false;
            }
            row[i] = static_cast<char>(static_cast<uint8_t>(row[i]) + add);
        }
        out += row;
        previous = row;
    }
    data = std::move(out);
    return true;
}

std::string TXrefStream::Predict(const std::string& data) const {
    const auto width = static_cast<size_t>(Columns * Colors);
    const auto pixel = static_cast<size_t>(Colors);
    std::string padded = data;
    if (Predictor == 2 || Predictor >= 10) padded.resize((data.size() + width - 1) / width * width, '\0');
    if (Predictor == 2) {
        std::string out = padded;
        for (size_t row = 0; row < out.size(); row += width)
            for (size_t i = row + pixel; i < row + width; ++i) out[i] = static_cast<char>(padded[i] - padded[i - pixel]);
        return out;
    }
    if (Predictor < 10) return data;
    // Every row tagged "up", which any PNG predictor value allows.
    std::string out;
    std::string previous(width, '\0');
    for (size_t at = 0; at < padded.size(); at += width) {
        out += '\x02';
        for (size_t i = 0; i < width; ++i) out += static_cast<char>(padded[at + i] - previous[i]);
        previous = padded.substr(at, width);
    }
    return out;
}

std::string TXrefStream::Encode() const {
    std::string raw;
    raw.reserve(Rows.size() * static_cast<size_t>(RowWidth()));
    const auto put = [&](int width, int64_t value) {
        for (int i = width - 1; i >= 0; --i) raw += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    for (const TXrefStreamRow& row : Rows) {
        put(W[0], row.Type);
        put(W[1], row.Field2);
        put(W[2], row.Field3);
    }
    const std::string predicted = Predict(raw);
    if (!Flate) return predicted;
    uLongf length = compressBound(static_cast<uLong>(predicted.size()));
    std::string out(length, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(predicted.data()),
              static_cast<uLong>(predicted.size()), Z_DEFAULT_COMPRESSION);
    out.resize(length);
    return out;
}
