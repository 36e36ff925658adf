/*
 * Moves a document between bytes and text lines. Loading decodes a memory stream, after detecting
 * the encoding if asked, into a string list that the subclass's Read turns into the tree. Saving
 * lets the subclass's Write fill the lines, encodes them into a stream and hands that stream to
 * TSaveByTempFile. The checked variants turn each failing step into its own TLoadResult or
 * TSaveOutcome. A file load reads the whole file into a memory stream first.
 */
#include "foundation/BasicIo.h"

#include <cstring>

#include "foundation/FileData.h"
#include "foundation/SaveByTempFile.h"
#include "platform/Exceptions.h"
#include "platform/SettingsFiles.h"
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
    // The EInOutError is caught in DecodeLines and becomes a decoding failure.
    if (position < 0 || position > stream.Size()) throw EInOutError(u"stream position beyond its end");
    // An empty stream gives no memory pointer, so the decoder is given kNothing with a count of
    // zero instead.
    const auto* bytes = stream.Size() > 0 ? stream.Memory() + position : nullptr;
    const size_t available = static_cast<size_t>(stream.Size() - position);
    const void* zero = bytes ? std::memchr(bytes, 0, available) : nullptr;
    // Example: 10 bytes with the position at 2 and the first zero byte at index 6 decode 4 bytes.
    const size_t count = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - bytes) : available;
    static const uint8_t kNothing = 0;
    lines.SetText(encoding.GetString(bytes ? bytes : &kNothing, count));
    // The stream counts as consumed to its end, even the bytes after the zero that were not
    // decoded.
    stream.SetPosition(stream.Size());
}

// The stream's text from its position on as lines; false for an encoding
// that is invalid or cannot be detected, and for bytes that do not decode.
bool DecodeLines(TMemoryStream& stream, TFileEncoding encoding, TStringList& lines) {
    const int64_t position = stream.Position();
    if (encoding == TFileEncoding::Detect) encoding = TBasicIo::DetectEncoding(&stream);
    // DetectEncoding rewinds to 0 and reads up to 256 bytes, so the caller's position is restored
    // before decoding starts.
    stream.SetPosition(position);
    const TEncoding* textEncoding = TextEncodingOf(encoding);
    if (!textEncoding) return false;
    try {
        // Only the Japanese code pages are cut at the first zero byte; the Unicode forms go
        // through the list's own stream load.
        if (IsCodePage(encoding))
            LoadCodePageText(stream, *textEncoding, lines);
        else
            lines.LoadFromStream(stream, *textEncoding);
    } catch (const Exception&) {
        return false;
    }
    return true;
}

}  // namespace

TBasicIo::TBasicIo(TFileData* data) : FileData(data), Root(data ? &data->Root : nullptr) {}

bool TBasicIo::LoadFromStream(TMemoryStream* stream, TFileEncoding encoding) {
    TStringList lines;
    // Read is reached only when a stream exists and decodes.
    return stream && DecodeLines(*stream, encoding, lines) && Read(&lines);
}

TLoadResult TBasicIo::LoadFromStreamChecked(TMemoryStream* stream, TFileEncoding encoding) {
    if (!stream) return TLoadResult::Missing;
    TStringList lines;
    if (!DecodeLines(*stream, encoding, lines)) return TLoadResult::Undecodable;
    // Only Read's exceptions are caught here, because DecodeLines already turns its own exceptions
    // into false.
    try {
        return Read(&lines) ? TLoadResult::Loaded : TLoadResult::NotADocument;
    } catch (const Exception&) {
        return TLoadResult::Malformed;
    }
}

TLoadResult TBasicIo::LoadFromFileChecked(const UnicodeString& fileName, TFileEncoding encoding, int64_t maxBytes) {
    std::string bytes;
    switch (ReadFileUpTo(fileName, maxBytes, bytes)) {
        case TFileRead::Missing: return TLoadResult::Missing;
        case TFileRead::Denied: return TLoadResult::Denied;
        case TFileRead::Unreadable: return TLoadResult::Unreadable;
        case TFileRead::TooLarge: return TLoadResult::TooLarge;
        case TFileRead::Read: break;
    }
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Rewinding makes the decoding, and any detection, start at the file's first byte.
    stream.SetPosition(0);
    // Drops the file's bytes, so that only the stream's copy is held while decoding.
    bytes = std::string();
    return LoadFromStreamChecked(&stream, encoding);
}

bool TBasicIo::SaveToStream(TMemoryStream* stream, TFileEncoding encoding) {
    if (!stream) return false;
    TStringList lines;
    // Write may settle the encoding, for example replace Detect, so the platform encoding is
    // looked up only after it.
    if (!Write(&lines, &encoding)) return false;
    const TEncoding* textEncoding = TextEncodingOf(encoding);
    // An encoding that is still Detect after Write ends here, before anything has been written to
    // the stream.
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
    // A missing file answers false before any open is tried; an open or read that raises also
    // answers false.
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
    return SaveToFileChecked(fileName, encoding).Saved;
}

TSaveOutcome TBasicIo::SaveToFileChecked(const UnicodeString& fileName, TFileEncoding encoding) {
    TMemoryStream stream;
    if (!SaveToStream(&stream, encoding)) return TSaveOutcome::Failure(u"the document could not be written as text");
    return TSaveByTempFile::SaveStreamChecked(fileName, &stream);
}

}  // namespace orvik::file
