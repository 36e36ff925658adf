#include "pdf/XrefStreamReader.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "pdf/PdfDecimal.h"
#include "pdf/PdfLexer.h"
#include "pdf/PdfObjectWindow.h"

using TResult = TXrefStream::TResult;

namespace {

// Bytes of a first look at a cross-reference stream's object.
constexpr int64_t kStreamFirstLook = 512;

}  // namespace

TPdfResult<std::optional<int64_t>> TXrefStreamReader::Read(int64_t position, bool hybrid) {
    // The header must stand at the position, or after blank bytes there
    // (Acrobat's updates name such blanks; every reader skips them): a
    // number that lands anywhere else is a damaged file. That includes a
    // position inside the object number ("0 0 obj" within "40 0 obj").
    const TBytes window = HeadWindow(position);
    // Made only when needed: a chain of many streams is read mostly without.
    const auto where = [&] { return TPdfPlace{"cross-reference stream", std::nullopt, position}; };
    const auto broken = [&](const char* what) { return TPdfRefusal::At(TPdfRefusalKind::BrokenXref, where(), what); };
    const auto failed = [&](TResult result, const char* what) {
        return TPdfRefusal::At(
            result == TResult::Unsupported ? TPdfRefusalKind::UnsupportedXref : TPdfRefusalKind::BrokenXref, where(),
            what);
    };
    const TPdfLexer scan(window);
    const size_t header = scan.SkipWhite(0);
    const std::optional<size_t> afterHeader = scan.AfterObjectHeader(header);
    if (!afterHeader) return broken("no \"N G obj\" header and no \"xref\"");
    if (header == 0 && position > 0 && PdfChars::IsRegular(File.Window(position - 1, 1)[0]))
        return broken("position inside a number");
    const size_t start = scan.SkipWhite(*afterHeader);
    const std::string dictionary(scan.DictionaryText(start).value_or(""));
    // Its keys are read once for all the looks below.
    const TPdfDictionary keys(dictionary);
    if (dictionary.empty() || !keys.IsWellFormed()) return broken("no well-formed dictionary");
    if (!IsXrefStreamDictionary(keys)) return broken("not /Type/XRef");
    if (keys.Find("/Encrypt")) Index.Encrypted = true;
    const int64_t dictionaryPosition = position + static_cast<int64_t>(start);
    // Where the dictionary's last ">" stands in the window.
    const size_t end = start + dictionary.size() - 1;

    TXrefStreamRecord record;
    const int64_t maxRows =
        File.LoadedSize() / 2 + 1024 - static_cast<int64_t>(Index.Entries.size()) - Index.StreamRows;
    if (const TResult result = record.Data.ReadDictionary(keys, maxRows); result != TResult::Done)
        return failed(result, result == TResult::Unsupported ? "filter, predictor or field width not supported"
                                                             : "/W, /Index, /Size, /Filter or /DecodeParms unreadable");

    // The data: after "stream" and its line end, /Length bytes.
    size_t keyword = scan.SkipWhite(end + 1);
    if (keyword + 7 > scan.Size() || !scan.HasAt(keyword, "stream"))
        return broken("no \"stream\" after the dictionary");
    keyword += 6;
    if (scan.At(keyword) == '\r') ++keyword;
    if (scan.At(keyword) != '\n') return broken("no line end after \"stream\"");
    record.DataPosition = position + static_cast<int64_t>(keyword) + 1;
    record.LengthNumber = Index.Numbers.size();
    const TPdfResult<std::optional<TLength>> read = ReadLength(keys, dictionaryPosition);
    // A number beyond the limit is told as such.
    if (!read) return read.Refusal();
    const std::optional<TLength>& stated = *read;
    if (!stated) return broken("/Length unreadable");
    int64_t length = stated->Length;
    if (stated->Object != 0) {
        // Its object may be listed by this very stream: the data is taken up
        // to "endstream" for now, and the length is checked once the chain
        // is read (ResolveLengths).
        const std::optional<int64_t> upTo = DataUpToEndstream(record.DataPosition, record.Data.DecodedBytes());
        if (!upTo) return broken("no \"endstream\" after its data");
        length = *upTo;
        record.LengthObject = stated->Object;
    } else if (length > File.LoadedSize() - record.DataPosition ||
               !TPdfLexer(File.Window(record.DataPosition + length, 11)).EndsStreamAt(0)) {
        return broken("data does not end at \"endstream\"");
    }
    record.DataLength = record.OldDataLength = length;
    if (const TResult result = record.Data.Decode(File.LoadedBytes(record.DataPosition, length), length);
        result != TResult::Done)
        return failed(result, "data cannot be decoded");
    // Offsets are moved and compared as positions: none may lie beyond what
    // a position can be (an eight-byte field holds any 64-bit pattern).
    if (const std::optional<int64_t> row = record.Data.RowBeyond(PdfLimits::LargestPosition))
        return TPdfRefusal::BeyondLimit(where(), "row " + std::to_string(*row) + " names an offset");
    TrackWidth(keys, dictionaryPosition, record);

    // The rows stay in the stream's own data: a row costs no memory beyond
    // its bytes, however many the stream holds.
    record.Section = Index.SectionStarts.empty() ? 0 : Index.SectionStarts.size() - 1;
    Index.StreamRows += record.Data.RowCount();

    if (!hybrid && Index.Root == 0) {
        if (const std::optional<TPdfDictionary::TKey> root = keys.Find("/Root")) {
            const std::optional<TPdfReference> reference = TPdfLexer(dictionary).ReferenceAt(root->Value);
            if (!reference || reference->Number > std::numeric_limits<int32_t>::max())
                return broken("/Root is not a reference");
            Index.Root = static_cast<int32_t>(reference->Number);
        }
    }
    std::optional<int64_t> previous;
    if (const std::optional<TPdfDictionary::TKey> prev = keys.Find("/Prev")) {
        const std::optional<TPdfDecimal> value =
            ReadDecimal(dictionary, prev->Value, PdfLimits::LargestPosition, TPdfBytes::Whole);
        if (!value) return broken("/Prev unreadable");
        if (value->TooLarge) return TPdfRefusal::BeyondLimit(where(), "/Prev");
        // "/Prev 0" ends the chain, as after a table's trailer.
        if (value->Value > 0) {
            Index.Numbers.push_back(
                {dictionaryPosition + static_cast<int64_t>(prev->Value), value->Width, value->Value, value->Width});
            // A hybrid file's stream adds to its table's section; the chain
            // goes on from the table's trailer.
            if (!hybrid) previous = value->Value;
        }
    }
    Index.Streams.push_back(std::move(record));
    return previous;
}

// Most stream dictionaries are short: a first look holds the header, the
// dictionary and "stream" with its line end, and then reads as the whole
// window would; otherwise the whole window is read.
TXrefStreamReader::TBytes TXrefStreamReader::HeadWindow(int64_t position) const {
    TBytes window = File.Window(position, kStreamFirstLook);
    const TPdfLexer scan(window);
    const std::optional<size_t> afterHeader = scan.AfterObjectHeader(scan.SkipWhite(0));
    const std::optional<size_t> start = afterHeader ? std::optional(scan.SkipWhite(*afterHeader)) : std::nullopt;
    const std::optional<size_t> close =
        start ? scan.DictionaryClose(scan.HasAt(*start, "<<") ? *start : *start + 1) : std::nullopt;
    if (close && scan.SkipWhite(*close + 1) + 8 < scan.Size()) return window;
    return File.Window(position, PdfLimits::ObjectWindow);
}

bool TXrefStreamReader::IsXrefStreamDictionary(const TPdfDictionary& keys) {
    const std::optional<TPdfDictionary::TKey> type = keys.Find("/Type");
    return type && TPdfLexer(keys.Text()).IsName(type->Value, "/XRef");
}

TPdfResult<std::optional<int64_t>> TXrefStreamReader::TrackLength(const TPdfDictionary& keys,
                                                                  int64_t dictionaryPosition) {
    const TPdfResult<std::optional<TLength>> read = ReadLength(keys, dictionaryPosition);
    if (!read) return read.Refusal();
    const std::optional<TLength>& stated = *read;
    if (!stated) return std::optional<int64_t>();
    if (stated->Object == 0) return std::optional(stated->Length);
    const TPdfResult<int64_t> held =
        ResolveLength(stated->Object, "stream at " + std::to_string(dictionaryPosition) + ": ");
    if (!held) return held.Refusal();
    return std::optional(*held);
}

TPdfResult<std::optional<TXrefStreamReader::TLength>> TXrefStreamReader::ReadLength(const TPdfDictionary& keys,
                                                                                    int64_t dictionaryPosition) {
    const std::optional<TLength> none;
    const std::optional<TPdfDictionary::TKey> key = keys.Find("/Length");
    if (!key) return none;
    const std::string_view dictionary = keys.Text();
    if (const std::optional<TPdfReference> reference = TPdfLexer(dictionary).ReferenceAt(key->Value)) {
        if (reference->Number <= 0 || reference->Number > PdfLimits::LargestObjectNumber) return none;
        return std::optional(TLength{0, static_cast<int32_t>(reference->Number)});
    }
    const std::optional<TPdfDecimal> direct =
        ReadDecimal(dictionary, key->Value, PdfLimits::LargestPosition, TPdfBytes::Whole);
    if (!direct) return none;
    if (direct->TooLarge) return TPdfRefusal::BeyondLimit({"stream", std::nullopt, dictionaryPosition}, "/Length");
    Index.Numbers.push_back(
        {dictionaryPosition + static_cast<int64_t>(key->Value), direct->Width, direct->Value, direct->Width, false});
    return std::optional(TLength{direct->Value, 0});
}

// Through the object's entry, as every reader finds it: a text search for
// its header could land on those bytes inside another stream's data.
TPdfResult<int64_t> TXrefStreamReader::ResolveLength(int32_t object, const std::string& where) {
    TPdfPlace place{"/Length object", object, std::nullopt};
    const auto refused = [&](TPdfRefusalKind kind, const std::string& detail) {
        return TPdfRefusal::At(kind, place, detail + " (the /Length of the " + where + ")");
    };
    const std::optional<TXrefEntry> entry = Index.Find(object);
    if (!entry) return refused(TPdfRefusalKind::BrokenXref, "listed in use by no section");
    if (entry->Kind != TXrefEntryKind::InUse)
        return refused(TPdfRefusalKind::MalformedObject, "inside an object stream");
    place.Offset = entry->Offset;
    const TBytes window = File.Window(entry->Offset, 512);
    const TPdfLexer scan(window);
    const size_t header = scan.SkipLineWhite(0);
    const std::optional<TPdfDecimal> number = ReadDecimal(window, header, object);
    const std::optional<size_t> afterHeader = scan.AfterObjectHeader(header);
    if (!number || number->TooLarge || number->Value != object || !afterHeader)
        return refused(TPdfRefusalKind::MalformedObject, "no header \"" + std::to_string(object) + " G obj\"");
    const size_t digits = scan.SkipSpace(*afterHeader);
    const std::optional<TPdfDecimal> value = ReadDecimal(window, digits, PdfLimits::LargestPosition);
    const uint8_t after = value ? scan.At(digits + static_cast<size_t>(value->Width)) : 0;
    if (!value || !(PdfChars::IsWhite(after) || PdfChars::IsDelimiter(after)))
        return refused(TPdfRefusalKind::MalformedObject, "no number there");
    if (value->TooLarge) return TPdfRefusal::BeyondLimit(place, "its number");
    const int64_t position = entry->Offset + static_cast<int64_t>(digits);
    if (Index.LiesInRewrittenData(position, position + value->Width))
        return refused(TPdfRefusalKind::MalformedObject, "inside the data of a stream the edit rewrites");
    Index.Numbers.push_back({position, value->Width, value->Value, value->Width, false});
    return value->Value;
}

std::optional<int64_t> TXrefStreamReader::DataUpToEndstream(int64_t dataPosition, int64_t decodedBytes) const {
    // The data of rows that decode to this many bytes is never longer than
    // this, however it is filtered (stored Flate blocks of a byte each take
    // six): the search reads no further.
    const int64_t most = std::min(File.LoadedSize() - dataPosition, decodedBytes * 8 + 65536);
    static const char kKeyword[] = "endstream";
    constexpr int64_t kStep = 65536;
    for (int64_t from = 0; from < most; from += kStep) {
        const int64_t count = std::min<int64_t>(kStep + 8, File.LoadedSize() - dataPosition - from);
        const uint8_t* bytes = File.LoadedBytes(dataPosition + from, count);
        const void* hit = memmem(bytes, static_cast<size_t>(count), kKeyword, 9);
        if (hit != nullptr) return from + (static_cast<const uint8_t*>(hit) - bytes);
    }
    return std::nullopt;
}

// Every cross-reference stream whose /Length is an object of its own: that
// object must hold the length of the data up to "endstream" (less the line
// end before it). The data is decoded again when the line end was taken
// into it.
TPdfRefusal TXrefStreamReader::ResolveLengths() {
    for (TXrefStreamRecord& record : Index.Streams) {
        if (record.LengthObject == 0) continue;
        const TPdfPlace where{"cross-reference stream with data", std::nullopt, record.DataPosition};
        const size_t numbers = Index.Numbers.size();
        const TPdfResult<int64_t> length = ResolveLength(record.LengthObject, where.Describe());
        if (!length) return length.Refusal();
        const int64_t upTo = record.OldDataLength;
        if (*length > upTo || *length < upTo - 2 ||
            !TPdfLexer(File.Window(record.DataPosition + *length, 11)).EndsStreamAt(0))
            return TPdfRefusal::At(
                TPdfRefusalKind::BrokenXref, where,
                "its /Length object holds " + std::to_string(*length) + ", the data ends at " + std::to_string(upTo));
        if (*length != upTo &&
            record.Data.Decode(File.LoadedBytes(record.DataPosition, *length), *length) != TResult::Done)
            return TPdfRefusal::At(TPdfRefusalKind::BrokenXref, where, "data cannot be decoded");
        record.DataLength = record.OldDataLength = *length;
        record.LengthNumber = numbers;
        record.LengthObject = 0;
    }
    return {};
}

void TXrefStreamReader::TrackWidth(const TPdfDictionary& keys, int64_t dictionaryPosition, TXrefStreamRecord& record) {
    const std::string_view dictionary = keys.Text();
    const TPdfLexer lexer(dictionary);
    const std::optional<TPdfDictionary::TKey> key = keys.Find("/W");
    if (!key || lexer.At(key->Value) != '[') return;
    size_t p = lexer.SkipSpace(key->Value + 1);
    p = lexer.SkipSpace(p + lexer.DigitCount(p));
    const size_t width = lexer.DigitCount(p);
    if (width == 0) return;
    record.WidthNumber = Index.Numbers.size();
    Index.Numbers.push_back({dictionaryPosition + static_cast<int64_t>(p), static_cast<int32_t>(width),
                             record.Data.W[1], static_cast<int32_t>(width), false});

    const std::optional<TPdfDictionary::TKey> parameters = keys.Find("/DecodeParms");
    if (!parameters) return;
    size_t open = parameters->Value;
    if (lexer.At(open) == '[') open = lexer.SkipSpace(open + 1);
    const std::optional<size_t> close = lexer.ValueEnd(open);
    if (!close) return;
    const std::string_view inner = dictionary.substr(open, *close - open);
    const std::optional<TPdfDictionary::TKey> columns = TPdfDictionary(inner).Find("/Columns");
    if (!columns) return;
    const size_t count = TPdfLexer(inner).DigitCount(columns->Value);
    if (count == 0) return;
    record.ColumnsNumber = Index.Numbers.size();
    Index.Numbers.push_back({dictionaryPosition + static_cast<int64_t>(open + columns->Value),
                             static_cast<int32_t>(count), record.Data.GetColumns(), static_cast<int32_t>(count),
                             false});
}
