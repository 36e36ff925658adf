#include "foundation/BasicIo.h"

#include <cstring>

#include "foundation/FileData.h"
#include "foundation/SaveByTempFile.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"
#include "platform/TextEncoding.h"

namespace orvik::file {

namespace {

bool IsCodePage(TFileEncoding encoding) {
    return encoding == TFileEncoding::ShiftJis || encoding == TFileEncoding::Jis || encoding == TFileEncoding::EucJp;
}

// The platform encoding of a file encoding; null for Detect and invalid values.
const TEncoding* TextEncodingOf(TFileEncoding encoding) {
    switch (encoding) {
        case TFileEncoding::Utf16: return &TEncoding::Unicode();
        case TFileEncoding::Utf16BE: return &TEncoding::BigEndianUnicode();
        case TFileEncoding::Utf8: return &TEncoding::UTF8();
        case TFileEncoding::Utf7: return &TEncoding::UTF7();
        case TFileEncoding::ShiftJis: return TEncoding::GetEncoding(932);
        case TFileEncoding::Jis: return TEncoding::GetEncoding(50220);
        case TFileEncoding::EucJp: return TEncoding::GetEncoding(20932);
        case TFileEncoding::Detect: break;
    }
    return nullptr;
}

// Code-page text ends at its first zero byte.
void LoadCodePageText(TMemoryStream& stream, const TEncoding& encoding, TStrings& lines) {
    const int64_t position = stream.Position();
    if (position < 0 || position > stream.Size()) throw EInOutError(u"stream position beyond its end");
    const auto* bytes = stream.Size() > 0 ? stream.Memory() + position : nullptr;
    const size_t available = static_cast<size_t>(stream.Size() - position);
    const void* zero = bytes ? std::memchr(bytes, 0, available) : nullptr;
    const size_t count = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - bytes) : available;
    static const uint8_t kNothing = 0;
    lines.SetText(encoding.GetString(bytes ? bytes : &kNothing, count));
    stream.SetPosition(stream.Size());
}

}  // namespace

TBasicIo::TBasicIo(TFileData* data) : FileData(data), Root(data ? &data->Root : nullptr) {}

bool TBasicIo::LoadFromStream(TMemoryStream* stream, TFileEncoding encoding) {
    if (!stream) return false;
    const int64_t position = stream->Position();
    if (encoding == TFileEncoding::Detect) encoding = DetectEncoding(stream);
    stream->SetPosition(position);
    const TEncoding* textEncoding = TextEncodingOf(encoding);
    if (!textEncoding) return false;
    TStringList lines;
    try {
        if (IsCodePage(encoding))
            LoadCodePageText(*stream, *textEncoding, lines);
        else
            lines.LoadFromStream(*stream, *textEncoding);
    } catch (const Exception&) {
        return false;
    }
    return Read(&lines);
}

bool TBasicIo::SaveToStream(TMemoryStream* stream, TFileEncoding encoding) {
    if (!stream) return false;
    TStringList lines;
    if (!Write(&lines, &encoding)) return false;
    const TEncoding* textEncoding = TextEncodingOf(encoding);
    if (!textEncoding) return false;
    try {
        // The code pages have no byte-order mark, so the list writes none.
        lines.SaveToStream(*stream, *textEncoding);
    } catch (const Exception&) {
        return false;
    }
    return true;
}

bool TBasicIo::LoadFromFile(const UnicodeString& fileName, TFileEncoding encoding) {
    if (!FileExists(fileName)) return false;
    TMemoryStream stream;
    try {
        stream.LoadFromFile(fileName);
    } catch (const Exception&) {
        return false;
    }
    return LoadFromStream(&stream, encoding);
}

bool TBasicIo::SaveToFile(const UnicodeString& fileName, TFileEncoding encoding) {
    TMemoryStream stream;
    if (!SaveToStream(&stream, encoding)) return false;
    return TSaveByTempFile::SaveStream(fileName, &stream);
}

}  // namespace orvik::file
