/*
 * Decodes a stream's data by running the filters named in /Filter one after another, each with its
 * matching /DecodeParms element. Decode reads the dictionary, gets the filter names from
 * TStreamFilter::FilterNames and one parameter value per name from Elements. It then passes each
 * step's output as the next step's input, using the functions that StepFor selects. FlateDecode,
 * with its predictors, is handed to TStreamFilter; the other filters are decoded here and check
 * their output against limit as it grows. The first failure ends the chain and is returned with
 * empty bytes.
 */
#include "pdf/StreamDecoding.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "pdf/PdfDictionary.h"
#include "pdf/PdfLexer.h"
#include "pdf/StreamFilter.h"

namespace StreamDecoding {

namespace {

using TStep = TDecoded (*)(std::string_view data, std::string_view parameters, int64_t limit);

// Decode stops the chain on any non-empty Failure, so every refusal must give a reason.
TDecoded Failed(std::string why) { return {std::string(), std::move(why)}; }

TDecoded TooLong(int64_t limit) { return Failed("more than " + std::to_string(limit) + " bytes decoded"); }

// True when the parameters ask for no predictor (absent, null, or /Predictor 1).
bool WithoutPredictor(std::string_view parameters) {
    if (parameters.empty() || parameters == "null") return true;
    const TPdfDictionary dictionary(parameters);
    // A dictionary that is not well formed counts as asking for a predictor, so Lzw refuses it
    // instead of guessing.
    if (!dictionary.IsWellFormed()) return false;
    if (!dictionary.Find("/Predictor")) return true;
    const std::optional<int64_t> predictor = dictionary.IntegerValue("/Predictor");
    return predictor && *predictor == 1;
}

TDecoded Flate(std::string_view data, std::string_view parameters, int64_t limit) {
    // The filter and parameters are rebuilt into dictionary text so that TStreamFilter checks the
    // predictor values and undoes the predictor itself.
    const std::string dictionary = "<</Filter/FlateDecode" +
                                   (parameters.empty() ? std::string() : "/DecodeParms " + std::string(parameters)) +
                                   ">>";
    TStreamFilter filter;
    if (const TPdfRefusal refusal = filter.ReadDictionary(dictionary)) return Failed(refusal.Text);
    TDecoded decoded;
    const TPdfRefusalKind kind = filter.Decode(reinterpret_cast<const uint8_t*>(data.data()),
                                               static_cast<int64_t>(data.size()), limit, decoded.Bytes);
    // The TooLarge refusal gets the same message as the limit check in the other steps.
    if (kind == TPdfRefusalKind::TooLarge) return TooLong(limit);
    if (kind != TPdfRefusalKind::None) return Failed("not valid FlateDecode data");
    return decoded;
}

// Pairs of hex digits make one byte, and whitespace is skipped. For example, "4E 6>" gives 0x4E,
// and then the odd 6 gives 0x60. The '>' marker ends the data, and nothing after it is read.
TDecoded AsciiHex(std::string_view data, std::string_view, int64_t limit) {
    TDecoded decoded;
    std::optional<int> high;
    for (const char ch : data) {
        const auto byte = static_cast<uint8_t>(ch);
        if (byte == '>') break;
        if (PdfChars::IsWhite(byte)) continue;
        const std::optional<int> value = PdfChars::HexValue(byte);
        if (!value) return Failed("not valid ASCIIHexDecode data");
        if (!high) {
            high = value;
            continue;
        }
        decoded.Bytes += static_cast<char>(*high * 16 + *value);
        high.reset();
        if (static_cast<int64_t>(decoded.Bytes.size()) > limit) return TooLong(limit);
    }
    // An odd last digit stands for its high half.
    if (high) decoded.Bytes += static_cast<char>(*high * 16);
    return decoded;
}

// Every five digits from '!' to 'u' are read as a base-85 number that makes four bytes, highest
// byte first. A 'z' at the start of a group stands for four zero bytes; a 'z' inside a group is
// refused.
TDecoded Ascii85(std::string_view data, std::string_view, int64_t limit) {
    TDecoded decoded;
    uint32_t group = 0;
    int count = 0;
    const auto put = [&](int bytes) {
        // Step i takes bits 31-24 first, then 23-16, so the bytes come out big-endian.
        for (int i = 0; i < bytes; ++i) decoded.Bytes += static_cast<char>((group >> (24 - 8 * i)) & 0xFF);
    };
    for (const char ch : data) {
        const auto byte = static_cast<uint8_t>(ch);
        if (byte == '~') break;
        if (PdfChars::IsWhite(byte)) continue;
        if (byte == 'z' && count == 0) {
            group = 0;
            put(4);
        } else if (byte >= '!' && byte <= 'u') {
            const uint64_t next = uint64_t{group} * 85 + (byte - '!');
            // Five digits can reach 85^5 - 1, which is more than 32 bits can hold. For example,
            // "uuuuu" goes past UINT32_MAX and is refused.
            if (next > UINT32_MAX) return Failed("not valid ASCII85Decode data");
            group = static_cast<uint32_t>(next);
            if (++count == 5) {
                put(4);
                group = 0;
                count = 0;
            }
        } else {
            return Failed("not valid ASCII85Decode data");
        }
        if (static_cast<int64_t>(decoded.Bytes.size()) > limit) return TooLong(limit);
    }
    // A single leftover digit cannot hold even one byte.
    if (count == 1) return Failed("not valid ASCII85Decode data");
    if (count > 1) {
        // The group filled up with the highest digit, of which count - 1 bytes count.
        for (int i = count; i < 5; ++i) group = group * 85 + 84;
        put(count - 1);
    }
    return decoded;
}

// A length byte of 0-127 copies the next length+1 bytes. A byte of 129-255 repeats the following
// byte 257-length times, so 0xFE followed by 'a' gives "aaa". The value 128 ends the data. A
// literal run cut short is copied as far as the data goes, and a repeat with no byte after it
// gives nothing.
TDecoded RunLength(std::string_view data, std::string_view, int64_t limit) {
    TDecoded decoded;
    for (size_t p = 0; p < data.size();) {
        const auto length = static_cast<uint8_t>(data[p++]);
        if (length == 128) break;
        if (length < 128) {
            const size_t count = std::min<size_t>(length + 1u, data.size() - p);
            decoded.Bytes.append(data.substr(p, count));
            p += count;
        } else if (p < data.size()) {
            decoded.Bytes.append(257u - length, data[p++]);
        }
        if (static_cast<int64_t>(decoded.Bytes.size()) > limit) return TooLong(limit);
    }
    return decoded;
}

TDecoded Lzw(std::string_view data, std::string_view parameters, int64_t limit) {
    if (!WithoutPredictor(parameters)) return Failed("LZWDecode with a predictor");
    // EarlyChange defaults to 1; any value other than 0 counts as 1.
    int earlyChange = 1;
    if (!parameters.empty() && parameters != "null") {
        const std::optional<int64_t> early = TPdfDictionary(parameters).IntegerValue("/EarlyChange");
        if (early) earlyChange = *early == 0 ? 0 : 1;
    }
    // Each code's string is its prefix's code and last byte.
    std::vector<std::pair<int, char>> table;
    const auto reset = [&] {
        table.clear();
        for (int byte = 0; byte < 256; ++byte) table.emplace_back(-1, static_cast<char>(byte));
        table.emplace_back(-1, '\0');  // 256: clear
        table.emplace_back(-1, '\0');  // 257: end
    };
    const auto spell = [&](int code, std::string& out) {
        const size_t start = out.size();
        // Follows the prefix links back to a root code (whose prefix is -1), adding each last
        // byte, and then reverses the added part.
        for (; code >= 0; code = table[static_cast<size_t>(code)].first) out += table[static_cast<size_t>(code)].second;
        std::reverse(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
    };
    TDecoded decoded;
    reset();
    int width = 9;
    uint32_t bits = 0;
    int held = 0;
    int previous = -1;
    for (const char ch : data) {
        // Bits are read most significant first. Fewer than 20 bits are ever held, so the bits
        // shifted out of the 32-bit value are never needed.
        bits = (bits << 8) | static_cast<uint8_t>(ch);
        held += 8;
        while (held >= width) {
            const int code = static_cast<int>((bits >> (held - width)) & ((1u << width) - 1));
            held -= width;
            if (code == 256) {
                reset();
                width = 9;
                previous = -1;
                continue;
            }
            if (code == 257) return decoded;
            const auto size = static_cast<int>(table.size());
            // A code equal to the table size is the next code not yet added. It spells the
            // previous string plus that string's own first byte, so it needs a previous code.
            if (code > size || (code == size && previous < 0)) return Failed("not valid LZWDecode data");
            std::string word;
            spell(code == size ? previous : code, word);
            if (code == size) word += word[0];
            // Each new entry is the previous string plus the first byte of this one. Once the
            // table holds 4096 codes, no more are added.
            if (previous >= 0 && table.size() < 4096) table.emplace_back(previous, word[0]);
            decoded.Bytes += word;
            if (static_cast<int64_t>(decoded.Bytes.size()) > limit) return TooLong(limit);
            previous = code;
            const auto next = static_cast<int>(table.size()) + earlyChange;
            // The width grows one code early when earlyChange is 1. For example, a table of 511
            // codes gives next = 512, so the codes become 10 bits wide.
            width = next >= 2048 ? 12 : next >= 1024 ? 11 : next >= 512 ? 10 : 9;
        }
    }
    return decoded;
}

std::optional<TStep> StepFor(const std::string& name) {
    if (name == "/FlateDecode" || name == "/Fl") return Flate;
    if (name == "/ASCIIHexDecode" || name == "/AHx") return AsciiHex;
    if (name == "/ASCII85Decode" || name == "/A85") return Ascii85;
    if (name == "/RunLengthDecode" || name == "/RL") return RunLength;
    if (name == "/LZWDecode" || name == "/LZW") return Lzw;
    return std::nullopt;
}

// The values of an array's elements, or of one value alone (as many times as asked).
std::optional<std::vector<std::string_view>> Elements(std::string_view value, size_t count) {
    std::vector<std::string_view> elements;
    if (value.empty() || value[0] != '[') {
        // A single value applies to every filter, as when one dictionary goes with one filter
        // name.
        elements.assign(count, value);
        return elements;
    }
    const TPdfLexer lexer(value);
    for (size_t p = lexer.SkipSpace(1); p < value.size() && value[p] != ']';) {
        const std::optional<size_t> end = lexer.ValueEnd(p);
        if (!end) return std::nullopt;
        elements.push_back(value.substr(p, *end - p));
        p = lexer.SkipSpace(*end);
    }
    // Missing elements become empty views, meaning no parameters, and extra elements are dropped.
    elements.resize(count);
    return elements;
}

}  // namespace

TDecoded Decode(std::string_view dictionary, const uint8_t* data, int64_t size, int64_t limit) {
    const TPdfDictionary keys(dictionary);
    if (!keys.IsWellFormed()) return Failed("the stream's dictionary is not well formed");
    const std::string_view filter = keys.ValueOf("/Filter").value_or("");
    const std::optional<std::vector<std::string>> names = TStreamFilter::FilterNames(filter);
    if (!names) return Failed("/Filter " + std::string(filter));
    const std::optional<std::vector<std::string_view>> parameters =
        Elements(keys.ValueOf("/DecodeParms").value_or(""), names->size());
    if (!parameters) return Failed("/DecodeParms not well formed");
    // This copy is the input to the first step. With no filter it is returned unchanged, without
    // any check against limit.
    TDecoded decoded{std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(size)), std::string()};
    for (size_t i = 0; i < names->size(); ++i) {
        const std::optional<TStep> step = StepFor((*names)[i]);
        if (!step) return Failed("filter " + (*names)[i]);
        // A null element means no parameters, the same as an absent one.
        const std::string_view value = (*parameters)[i] == "null" ? std::string_view() : (*parameters)[i];
        decoded = (*step)(decoded.Bytes, value, limit);
        if (!decoded.Failure.empty()) return decoded;
    }
    return decoded;
}

}  // namespace StreamDecoding
