#include "pdf/StreamFilter.h"

#include <zlib.h>

#include <cstdlib>

#include "pdf/PdfDictionaryValues.h"
#include "pdf/PdfSyntax.h"

using PdfDictionaryValues::IntegerValue;
using PdfDictionaryValues::ValueOf;

namespace {

// Inflates at most limit bytes. Data that ends without zlib's end marker is
// taken as far as it goes, as readers do.
TPdfRefusalKind Inflate(const uint8_t* data, int64_t size, int64_t limit, std::string& out) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return TPdfRefusalKind::MalformedObject;
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(size);
    char buffer[65536];
    int status = Z_OK;
    bool tooLong = false;
    while (status == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        status = inflate(&zs, Z_NO_FLUSH);
        const size_t produced = sizeof buffer - zs.avail_out;
        if (static_cast<int64_t>(out.size() + produced) > limit) {
            tooLong = true;
            break;
        }
        out.append(buffer, produced);
        if (status == Z_BUF_ERROR && zs.avail_in == 0) break;
    }
    inflateEnd(&zs);
    if (tooLong) return TPdfRefusalKind::TooLarge;
    return status == Z_STREAM_END || status == Z_BUF_ERROR ? TPdfRefusalKind::None : TPdfRefusalKind::MalformedObject;
}

}  // namespace

int TStreamFilter::Paeth(int left, int up, int upLeft) {
    const int p = left + up - upLeft;
    const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
    if (pa <= pb && pa <= pc) return left;
    return pb <= pc ? up : upLeft;
}

bool TStreamFilter::FilterNames(const UnicodeString& value, std::vector<UnicodeString>& names) {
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

TPdfRefusal TStreamFilter::ReadDictionary(const UnicodeString& dictionary) {
    const UnicodeString filter = ValueOf(dictionary, u"/Filter");
    std::vector<UnicodeString> names;
    if (!FilterNames(filter, names)) return {TPdfRefusalKind::MalformedObject, "/Filter " + filter.ToBytes()};
    if (names.size() > 1 || (names.size() == 1 && names[0] != u"/FlateDecode"))
        return {TPdfRefusalKind::UnsupportedFilter, "filter " + filter.ToBytes()};
    Flate = names.size() == 1;
    UnicodeString parameters = ValueOf(dictionary, u"/DecodeParms");
    if (!parameters.IsEmpty() && parameters[1] == u'[')
        parameters = parameters.SubString(2, parameters.Length() - 2).Trim();
    if (parameters.IsEmpty() || parameters == u"null") return {};
    if (TPdfSyntax::DictionaryOpening(parameters) != 1 || !TPdfSyntax::IsWellFormedDictionary(parameters))
        return {TPdfRefusalKind::MalformedObject, "/DecodeParms not a dictionary"};
    int64_t predictor = 1;
    const auto read = [&](const char16_t* key, int64_t& value) {
        return TPdfSyntax::FindKey(parameters, key) == 0 || IntegerValue(parameters, key, value);
    };
    if (!read(u"/Predictor", predictor) || !read(u"/Columns", Columns) || !read(u"/Colors", Colors) ||
        !read(u"/BitsPerComponent", BitsPerComponent))
        return {TPdfRefusalKind::MalformedObject, "/DecodeParms value not a number"};
    if (!(predictor == 1 || predictor == 2 || (predictor >= 10 && predictor <= 15)))
        return {TPdfRefusalKind::UnsupportedFilter, "predictor " + std::to_string(predictor)};
    if (BitsPerComponent != 8 || Colors < 1 || Colors > 4 || Columns < 1 || Columns > 1 << 20)
        return {TPdfRefusalKind::UnsupportedFilter, "predictor rows other than 8-bit, 1 to 4 colours"};
    if (predictor != 1 && !Flate) return {TPdfRefusalKind::UnsupportedFilter, "predictor without FlateDecode"};
    Predictor = static_cast<int>(predictor);
    return {};
}

TPdfRefusalKind TStreamFilter::Decode(const uint8_t* data, int64_t size, int64_t limit, std::string& out) const {
    out.clear();
    if (!Flate) {
        if (size > limit) return TPdfRefusalKind::TooLarge;
        out.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
        return TPdfRefusalKind::None;
    }
    // Room for the PNG predictor's tag bytes, one per row.
    const int64_t tags = Predictor >= 10 ? limit / RowBytes() + 1 : 0;
    if (const TPdfRefusalKind kind = Inflate(data, size, limit + tags, out); kind != TPdfRefusalKind::None) return kind;
    if (!Unpredict(out)) return TPdfRefusalKind::MalformedObject;
    return static_cast<int64_t>(out.size()) <= limit ? TPdfRefusalKind::None : TPdfRefusalKind::TooLarge;
}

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
    std::string out;
    out.reserve(data.size() / (width + 1) * width);
    std::string previous(width, '\0');
    for (size_t at = 0; at < data.size(); at += 1 + width) {
        const auto tag = static_cast<uint8_t>(data[at]);
        if (tag > 4) return false;
        std::string row = data.substr(at + 1, width);
        for (size_t i = 0; i < width; ++i) {
            const int left = i >= pixel ? static_cast<uint8_t>(row[i - pixel]) : 0;
            const int up = static_cast<uint8_t>(previous[i]);
            const int upLeft = i >= pixel ? static_cast<uint8_t>(previous[i - pixel]) : 0;
            const int add = tag == 1   ? left
                            : tag == 2 ? up
                            : tag == 3 ? (left + up) / 2
                            : tag == 4 ? Paeth(left, up, upLeft)
                                       : 0;
            row[i] = static_cast<char>(static_cast<uint8_t>(row[i]) + add);
        }
        out += row;
        previous = std::move(row);
    }
    data = std::move(out);
    return true;
}

std::string TStreamFilter::Predict(const std::string& data) const {
    if (Predictor == 1) return data;
    const auto width = static_cast<size_t>(RowBytes());
    const auto pixel = static_cast<size_t>(Colors);
    std::string padded = data;
    padded.resize((data.size() + width - 1) / width * width, '\0');
    std::string out;
    if (Predictor == 2) {
        out = padded;
        for (size_t row = 0; row < out.size(); row += width)
            for (size_t i = row + pixel; i < row + width; ++i)
                out[i] = static_cast<char>(padded[i] - padded[i - pixel]);
        return out;
    }
    out.reserve(padded.size() / width * (width + 1));
    for (size_t at = 0; at < padded.size(); at += width) {
        out += '\x02';
        for (size_t i = 0; i < width; ++i)
            out += static_cast<char>(padded[at + i] - (at == 0 ? '\0' : padded[at - width + i]));
    }
    return out;
}

std::string TStreamFilter::Encode(const std::string& raw) const {
    const std::string predicted = Predict(raw);
    if (!Flate) return predicted;
    uLongf length = compressBound(static_cast<uLong>(predicted.size()));
    std::string out(length, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(predicted.data()),
              static_cast<uLong>(predicted.size()), Z_DEFAULT_COMPRESSION);
    out.resize(length);
    return out;
}
