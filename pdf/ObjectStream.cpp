#include "pdf/ObjectStream.h"

#include <algorithm>

#include "pdf/PdfDecimal.h"
#include "pdf/PdfDictionary.h"
#include "pdf/PdfLexer.h"

namespace {

TPdfRefusal Malformed(const std::string& text) { return {TPdfRefusalKind::MalformedObject, text}; }

bool IsWhite(char byte) { return PdfChars::IsWhite(static_cast<uint8_t>(byte)); }

// Past white space and comments (qpdf's QDF output notes each object in
// the header after the pairs).
void SkipBlank(const std::string& text, size_t& p) {
    while (p < text.size()) {
        if (IsWhite(text[p])) {
            ++p;
        } else if (text[p] == '%') {
            while (p < text.size() && text[p] != '\r' && text[p] != '\n') ++p;
        } else {
            return;
        }
    }
}

// The integer of at most bound whose digits start at p (after white space
// and comments); p moves past it. False when none stands there, it exceeds
// bound or it runs on into other bytes.
bool ReadInteger(const std::string& text, size_t& p, int64_t bound, int64_t& value, size_t& digits) {
    SkipBlank(text, p);
    digits = p;
    const std::optional<TPdfDecimal> number = ReadDecimal(text, p, bound, TPdfBytes::Whole);
    if (!number || number->TooLarge) return false;
    p += static_cast<size_t>(number->Width);
    value = number->Value;
    return p == text.size() || IsWhite(text[p]) || text[p] == '%';
}

}  // namespace

TPdfRefusal TObjectStream::ReadDictionary(std::string_view text) {
    const TPdfDictionary dictionary(text);
    const std::optional<std::string_view> type = dictionary.ValueOf("/Type");
    if (!type || TPdfLexer(*type).DecodedName(0) != "/ObjStm") return Malformed("/Type is not /ObjStm");
    const std::optional<int64_t> count = dictionary.IntegerValue("/N");
    if (!count || *count < 1) return Malformed("/N not a count");
    DeclaredCount = *count;
    const std::optional<int64_t> first = dictionary.IntegerValue("/First");
    if (!first) return Malformed("/First not a number");
    DeclaredFirst = *first;
    return Filter.ReadDictionary(dictionary);
}

TPdfRefusal TObjectStream::Decode(const uint8_t* data, int64_t size) {
    std::string decoded;
    switch (Filter.Decode(data, size, LargestData, decoded)) {
        case TPdfRefusalKind::None: break;
        case TPdfRefusalKind::TooLarge: return {TPdfRefusalKind::TooLarge, "data decodes to more than 128 MiB"};
        default: return Malformed("data cannot be decoded");
    }
    const auto length = static_cast<int64_t>(decoded.size());
    if (DeclaredFirst > length) return Malformed("/First beyond the data");
    // Each pair takes four bytes at least ("1 0 "): a count the header
    // cannot hold is refused before anything is set aside for it.
    if (DeclaredCount > DeclaredFirst / 4 + 1) return Malformed("/N more than the header holds");
    // The objects keep the decoded bytes' memory: no second copy of them.
    Header = decoded.substr(0, static_cast<size_t>(DeclaredFirst));
    decoded.erase(0, static_cast<size_t>(DeclaredFirst));
    Objects = std::move(decoded);
    Numbers.clear();
    Offsets.clear();
    OffsetAt.clear();
    OffsetWidth.clear();
    size_t p = 0;
    for (int64_t k = 0; k < DeclaredCount; ++k) {
        int64_t number = 0;
        int64_t offset = 0;
        size_t digits = 0;
        if (!ReadInteger(Header, p, PdfLimits::LargestObjectNumber, number, digits) ||
            !ReadInteger(Header, p, PdfLimits::LargestPosition, offset, digits))
            return Malformed("header pair " + std::to_string(k) + " missing");
        if (offset >= static_cast<int64_t>(Objects.size())) return Malformed("offset beyond the data");
        if (!Offsets.empty() && offset <= Offsets.back()) return Malformed("offsets not ascending");
        Numbers.push_back(number);
        Offsets.push_back(offset);
        OffsetAt.push_back(digits);
        OffsetWidth.push_back(p - digits);
    }
    SkipBlank(Header, p);
    if (p != Header.size()) return Malformed("more than /N pairs before /First");
    return {};
}

int64_t TObjectStream::CountOf(int64_t number) const {
    return static_cast<int64_t>(std::count(Numbers.begin(), Numbers.end(), number));
}

std::string_view TObjectStream::Object(int64_t index) const {
    const auto i = static_cast<size_t>(index);
    const size_t begin = static_cast<size_t>(Offsets[i]);
    const size_t end = i + 1 < Offsets.size() ? static_cast<size_t>(Offsets[i + 1]) : Objects.size();
    return std::string_view(Objects).substr(begin, end - begin);
}

void TObjectStream::Replace(int64_t index, int64_t at, int64_t oldLength, const std::string& bytes) {
    const auto i = static_cast<size_t>(index);
    Objects.replace(static_cast<size_t>(Offsets[i] + at), static_cast<size_t>(oldLength), bytes);
    const int64_t delta = static_cast<int64_t>(bytes.size()) - oldLength;
    for (size_t k = i + 1; k < Offsets.size(); ++k) Offsets[k] += delta;
    WriteOffsets();
}

// Writes each offset's digits in place of the old ones, keeping every
// separator between them.
void TObjectStream::WriteOffsets() {
    std::string header;
    header.reserve(Header.size() + Offsets.size());
    size_t from = 0;
    for (size_t k = 0; k < Offsets.size(); ++k) {
        header.append(Header, from, OffsetAt[k] - from);
        from = OffsetAt[k] + OffsetWidth[k];
        const std::string digits = std::to_string(Offsets[k]);
        OffsetAt[k] = header.size();
        OffsetWidth[k] = digits.size();
        header += digits;
    }
    header.append(Header, from);
    Header = std::move(header);
}

std::string TObjectStream::Encode() const { return Filter.Encode(Header + Objects); }
