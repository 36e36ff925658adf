/*
 * Joins and splits the lines of TStrings and moves them through a byte stream. LoadFromStream
 * decodes the stream's bytes and hands the text to SetText. SaveToStream encodes the text that
 * GetText joins.
 */
#include "platform/StringList.h"

#include "platform/Exceptions.h"
#include "platform/TextEncoding.h"

UnicodeString TStrings::GetText() const {
    std::u16string text;
    for (const UnicodeString& line : lines_) {
        text += line.str();
        text += u"\r\n";
    }
    return UnicodeString(std::move(text));
}

void TStrings::SetText(const UnicodeString& text) {
    lines_.clear();
    const std::u16string& s = text.str();
    size_t start = 0;
    while (start < s.size()) {
        size_t end = s.find_first_of(u"\r\n", start);
        if (end == std::u16string::npos) end = s.size();
        lines_.emplace_back(std::u16string(s, start, end - start));
        // A CR directly followed by LF counts as one break: "a\r\nb\n" gives "a" and "b", while
        // "a\r\r" gives "a" and an empty line.
        if (end < s.size() && s[end] == u'\r' && end + 1 < s.size() && s[end + 1] == u'\n') ++end;
        start = end + 1;
    }
}

void TStrings::LoadFromStream(TMemoryStream& stream, const TEncoding& encoding) {
    const int64_t position = stream.Position();
    if (position < 0 || position > stream.Size()) throw EInOutError(u"stream position beyond its end");
    static const uint8_t kNothing = 0;
    // With an empty stream, bytes points at kNothing instead of the stream's memory, and count is
    // then 0.
    const uint8_t* bytes = stream.Size() > 0 ? stream.Memory() + position : &kNothing;
    size_t count = static_cast<size_t>(stream.Size() - position);
    const std::string mark = encoding.GetPreamble();
    if (!mark.empty() && count >= mark.size() &&
        std::string_view(reinterpret_cast<const char*>(bytes), mark.size()) == mark) {
        bytes += mark.size();
        count -= mark.size();
    }
    SetText(encoding.GetString(bytes, count));
    // This line is reached only once decoding has succeeded, so a decoding failure leaves the
    // position where it was.
    stream.SetPosition(stream.Size());
}

void TStrings::SaveToStream(TMemoryStream& stream, const TEncoding& encoding) const {
    const std::string bytes = encoding.GetPreamble() + encoding.GetBytes(GetText());
    stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
}
