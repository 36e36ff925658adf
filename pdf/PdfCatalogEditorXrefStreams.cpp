// Cross-reference streams: reading them into the entries, and after the
// edit encoding them again with the shifted offsets, so that the file needs
// no reconstruction by any reader.

#include <algorithm>
#include <cstring>
#include <limits>

#include "pdf/PdfCatalogEditor.h"
#include "pdf/PdfDictionary.h"
#include "pdf/PdfLexer.h"

using TResult = TXrefStream::TResult;

namespace {

// Rounds in which a cross-reference stream's encoded length may move either
// way before it is held from shrinking (see EncodeXrefStreams).
constexpr int kFreeRounds = 4;
// Bytes of a first look at a cross-reference stream's object.
constexpr int64_t kStreamFirstLook = 512;

}  // namespace

TResult TPdfCatalogEditor::ReadXrefStream(int64_t position, bool hybrid, int64_t& previous) {
    // The header must stand at the position, or after blank bytes there
    // (Acrobat's updates name such blanks; every reader skips them): a
    // number that lands anywhere else is a damaged file. That includes a
    // position inside the object number ("0 0 obj" within "40 0 obj").
    const TBytes window = StreamHeadWindow(position);
    // Made only when needed: a chain of many streams is read mostly without.
    const auto where = [&] { return "cross-reference stream at " + std::to_string(position) + ": "; };
    const auto broken = [&](const char* what) {
        Refuse(TPdfRefusalKind::BrokenXref, where() + what);
        return TResult::Broken;
    };
    const auto failed = [&](TResult result, const char* what) {
        Refuse(result == TResult::Unsupported ? TPdfRefusalKind::UnsupportedXref : TPdfRefusalKind::BrokenXref,
               where() + what);
        return result;
    };
    const TPdfLexer scan(window);
    const size_t header = scan.SkipWhite(0);
    const std::optional<size_t> afterHeader = scan.AfterObjectHeader(header);
    if (!afterHeader) return broken("no \"N G obj\" header and no \"xref\"");
    if (header == 0 && position > 0 && PdfChars::IsRegular(Window(position - 1, 1)[0]))
        return broken("position inside a number");
    const size_t start = scan.SkipWhite(*afterHeader);
    const std::string dictionary(scan.DictionaryText(start).value_or(""));
    // Its keys are read once for all the looks below.
    const TPdfDictionary keys(dictionary);
    if (dictionary.empty() || !keys.IsWellFormed()) return broken("no well-formed dictionary");
    if (!IsXrefStreamDictionary(keys)) return broken("not /Type/XRef");
    if (keys.Find("/Encrypt")) Encrypted = true;
    const int64_t dictionaryPosition = position + static_cast<int64_t>(start);
    // Where the dictionary's last ">" stands in the window.
    const size_t end = start + dictionary.size() - 1;

    TXrefStreamRecord record;
    const int64_t maxRows = File.LoadedSize() / 2 + 1024 - static_cast<int64_t>(Entries.size()) - StreamRowCount;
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
    int64_t length = 0;
    int32_t lengthObject = 0;
    record.LengthNumber = PositionNumbers.size();
    if (!ReadStreamLength(keys, dictionaryPosition, length, lengthObject)) {
        if (Refusal.Kind == TPdfRefusalKind::TooLarge) return TResult::Broken;
        return broken("/Length unreadable");
    }
    if (lengthObject != 0) {
        // Its object may be listed by this very stream: the data is taken up
        // to "endstream" for now, and the length is checked once the chain
        // is read (ResolveStreamLengths).
        length = DataUpToEndstream(record.DataPosition, record.Data.DecodedBytes());
        if (length < 0) return broken("no \"endstream\" after its data");
        record.LengthObject = lengthObject;
    } else if (length > File.LoadedSize() - record.DataPosition ||
               !TPdfLexer(Window(record.DataPosition + length, 11)).EndsStreamAt(0)) {
        return broken("data does not end at \"endstream\"");
    }
    record.DataLength = record.OldDataLength = length;
    if (const TResult result = record.Data.Decode(File.LoadedBytes(record.DataPosition, length), length);
        result != TResult::Done)
        return failed(result, "data cannot be decoded");
    // Offsets are moved and compared as positions: none may lie beyond what
    // a position can be (an eight-byte field holds any 64-bit pattern).
    if (const int64_t row = record.Data.RowBeyond(PdfLimits::LargestPosition); row >= 0) {
        RefuseBeyondLimit(where() + "row " + std::to_string(row) + " names an offset");
        return TResult::Broken;
    }
    TrackWidth(keys, dictionaryPosition, record);

    // The rows stay in the stream's own data: a row costs no memory beyond
    // its bytes, however many the stream holds.
    record.Section = SectionStarts.empty() ? 0 : SectionStarts.size() - 1;
    StreamRowCount += record.Data.RowCount();

    if (!hybrid && RootObjectNumber == 0) {
        if (const std::optional<TPdfDictionary::TKey> root = keys.Find("/Root")) {
            const std::optional<TPdfReference> reference = TPdfLexer(dictionary).ReferenceAt(root->Value);
            if (!reference || reference->Number > std::numeric_limits<int32_t>::max())
                return broken("/Root is not a reference");
            RootObjectNumber = static_cast<int32_t>(reference->Number);
        }
    }
    if (const std::optional<TPdfDictionary::TKey> prev = keys.Find("/Prev")) {
        const std::optional<TPdfDecimal> value =
            ReadDecimal(dictionary, prev->Value, PdfLimits::LargestPosition, TPdfBytes::Whole);
        if (!value) return broken("/Prev unreadable");
        if (value->TooLarge) {
            RefuseBeyondLimit(where() + "/Prev");
            return TResult::Broken;
        }
        // "/Prev 0" ends the chain, as after a table's trailer.
        if (value->Value > 0) {
            PositionNumbers.push_back(
                {dictionaryPosition + static_cast<int64_t>(prev->Value), value->Width, value->Value, value->Width});
            // A hybrid file's stream adds to its table's section; the chain
            // goes on from the table's trailer.
            if (!hybrid) previous = value->Value;
        }
    }
    XrefStreams.push_back(std::move(record));
    return TResult::Done;
}

// Most stream dictionaries are short: a first look holds the header, the
// dictionary and "stream" with its line end, and then reads as the whole
// window would; otherwise the whole window is read.
TPdfCatalogEditor::TBytes TPdfCatalogEditor::StreamHeadWindow(int64_t position) const {
    TBytes window = Window(position, kStreamFirstLook);
    const TPdfLexer scan(window);
    const std::optional<size_t> afterHeader = scan.AfterObjectHeader(scan.SkipWhite(0));
    const std::optional<size_t> start = afterHeader ? std::optional(scan.SkipWhite(*afterHeader)) : std::nullopt;
    const std::optional<size_t> close =
        start ? scan.DictionaryClose(scan.HasAt(*start, "<<") ? *start : *start + 1) : std::nullopt;
    if (close && scan.SkipWhite(*close + 1) + 8 < scan.Size()) return window;
    return Window(position, ObjectWindow);
}

bool TPdfCatalogEditor::IsXrefStreamDictionary(std::string_view dictionary) {
    return IsXrefStreamDictionary(TPdfDictionary(dictionary));
}

bool TPdfCatalogEditor::IsXrefStreamDictionary(const TPdfDictionary& keys) {
    const std::optional<TPdfDictionary::TKey> type = keys.Find("/Type");
    return type && TPdfLexer(keys.Text()).IsName(type->Value, "/XRef");
}

// The stream's /Length, direct or in an object of its own, as a number the
// edit sets to the new data's length.
bool TPdfCatalogEditor::TrackLength(const TPdfDictionary& keys, int64_t dictionaryPosition, int64_t& length) {
    int32_t object = 0;
    if (!ReadStreamLength(keys, dictionaryPosition, length, object)) return false;
    return object == 0 || ResolveLength(object, "stream at " + std::to_string(dictionaryPosition) + ": ", length);
}

bool TPdfCatalogEditor::ReadStreamLength(const TPdfDictionary& keys, int64_t dictionaryPosition, int64_t& length,
                                         int32_t& object) {
    object = 0;
    const std::optional<TPdfDictionary::TKey> key = keys.Find("/Length");
    if (!key) return false;
    const std::string_view dictionary = keys.Text();
    if (const std::optional<TPdfReference> reference = TPdfLexer(dictionary).ReferenceAt(key->Value)) {
        if (reference->Number <= 0 || reference->Number > PdfLimits::LargestObjectNumber) return false;
        object = static_cast<int32_t>(reference->Number);
        return true;
    }
    const std::optional<TPdfDecimal> direct =
        ReadDecimal(dictionary, key->Value, PdfLimits::LargestPosition, TPdfBytes::Whole);
    if (!direct) return false;
    if (direct->TooLarge) return RefuseBeyondLimit("stream at " + std::to_string(dictionaryPosition) + ": /Length");
    length = direct->Value;
    PositionNumbers.push_back(
        {dictionaryPosition + static_cast<int64_t>(key->Value), direct->Width, length, direct->Width, false});
    return true;
}

// Through the object's entry, as every reader finds it: a text search for
// its header could land on those bytes inside another stream's data.
bool TPdfCatalogEditor::ResolveLength(int32_t object, const std::string& where, int64_t& length) {
    const std::string name = where + "/Length in object " + std::to_string(object);
    const std::optional<TXrefEntry> entry = FindEntry(object);
    if (!entry) return Refuse(TPdfRefusalKind::BrokenXref, name + " names an object no section lists in use");
    if (entry->Kind != TXrefEntryKind::InUse)
        return Refuse(TPdfRefusalKind::MalformedObject, name + " names an object inside an object stream");
    const std::string at = name + ", object at " + std::to_string(entry->Offset);
    const TBytes window = Window(entry->Offset, 512);
    const TPdfLexer scan(window);
    const size_t header = scan.SkipLineWhite(0);
    const std::optional<TPdfDecimal> number = ReadDecimal(window, header, object);
    const std::optional<size_t> afterHeader = scan.AfterObjectHeader(header);
    if (!number || number->TooLarge || number->Value != object || !afterHeader)
        return Refuse(TPdfRefusalKind::MalformedObject, at + ": no header \"" + std::to_string(object) + " G obj\"");
    const size_t digits = scan.SkipSpace(*afterHeader);
    const std::optional<TPdfDecimal> value = ReadDecimal(window, digits, PdfLimits::LargestPosition);
    const uint8_t after = value ? scan.At(digits + static_cast<size_t>(value->Width)) : 0;
    if (!value || !(PdfChars::IsWhite(after) || PdfChars::IsDelimiter(after)))
        return Refuse(TPdfRefusalKind::MalformedObject, at + ": no number there");
    if (value->TooLarge) return RefuseBeyondLimit(at);
    const int64_t position = entry->Offset + static_cast<int64_t>(digits);
    if (LiesInStreamData(position, position + value->Width))
        return Refuse(TPdfRefusalKind::MalformedObject, at + ": inside the data of a stream the edit rewrites");
    length = value->Value;
    PositionNumbers.push_back({position, value->Width, length, value->Width, false});
    return true;
}

int64_t TPdfCatalogEditor::DataUpToEndstream(int64_t dataPosition, int64_t decodedBytes) const {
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
    return -1;
}

bool TPdfCatalogEditor::LiesInStreamData(int64_t begin, int64_t end) const {
    const auto overlaps = [&](int64_t data, int64_t length) { return begin < data + length && data < end; };
    return std::any_of(
               XrefStreams.begin(), XrefStreams.end(),
               [&](const TXrefStreamRecord& record) { return overlaps(record.DataPosition, record.OldDataLength); }) ||
           std::any_of(ObjectStreams.begin(), ObjectStreams.end(), [&](const TObjectStreamRecord& record) {
               return overlaps(record.DataPosition, record.OldDataLength);
           });
}

// Once the chain is read, every cross-reference stream whose /Length is an
// object of its own: that object, found through its entry, must hold the
// length of the data up to "endstream" (less the line end before it). The
// data is decoded again when the line end was taken into it.
bool TPdfCatalogEditor::ResolveStreamLengths() {
    for (TXrefStreamRecord& record : XrefStreams) {
        if (record.LengthObject == 0) continue;
        const std::string where = "cross-reference stream with data at " + std::to_string(record.DataPosition) + ": ";
        const size_t numbers = PositionNumbers.size();
        int64_t length = 0;
        if (!ResolveLength(record.LengthObject, where, length)) return false;
        const int64_t upTo = record.OldDataLength;
        if (length > upTo || length < upTo - 2 || !TPdfLexer(Window(record.DataPosition + length, 11)).EndsStreamAt(0))
            return Refuse(TPdfRefusalKind::BrokenXref, where + "its /Length object holds " + std::to_string(length) +
                                                           ", the data ends at " + std::to_string(upTo));
        if (length != upTo &&
            record.Data.Decode(File.LoadedBytes(record.DataPosition, length), length) != TResult::Done)
            return Refuse(TPdfRefusalKind::BrokenXref, where + "data cannot be decoded");
        record.DataLength = record.OldDataLength = length;
        record.LengthNumber = numbers;
        record.LengthObject = 0;
    }
    return true;
}

// The second number of /W, which the edit raises when an offset no longer
// fits its field.
void TPdfCatalogEditor::TrackWidth(const TPdfDictionary& keys, int64_t dictionaryPosition, TXrefStreamRecord& record) {
    const std::string_view dictionary = keys.Text();
    const TPdfLexer lexer(dictionary);
    const std::optional<TPdfDictionary::TKey> key = keys.Find("/W");
    if (!key || lexer.At(key->Value) != '[') return;
    size_t p = lexer.SkipSpace(key->Value + 1);
    p = lexer.SkipSpace(p + lexer.DigitCount(p));
    const size_t width = lexer.DigitCount(p);
    if (width == 0) return;
    record.WidthNumber = PositionNumbers.size();
    PositionNumbers.push_back({dictionaryPosition + static_cast<int64_t>(p), static_cast<int32_t>(width),
                               record.Data.W[1], static_cast<int32_t>(width), false});

    // A predictor's /Columns, which follows the row width.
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
    record.ColumnsNumber = PositionNumbers.size();
    PositionNumbers.push_back({dictionaryPosition + static_cast<int64_t>(open + columns->Value),
                               static_cast<int32_t>(count), record.Data.GetColumns(), static_cast<int32_t>(count),
                               false});
}

// Encodes every stream whose offsets moved with the current offsets;
// changed when a length or a width differs from the last round, which moves
// bytes again. A stream whose offsets all stay keeps its bytes. Streams go
// in file order, each with the moves of the streams before it counted in:
// an update's stream lists objects before it, so one round settles a chain
// of any length (taken newest first, each stream would move all the newer
// ones once more, a round per stream). With holdLength a stream's bytes no
// longer shrink: a stream that lists the objects behind it (the first-page
// stream of a linearized file) can flip between two encoded lengths, each
// giving the offsets that encode to the other; a shorter encoding then takes
// leading zeros in its /Length instead, which keeps every later byte where
// it was.
bool TPdfCatalogEditor::EncodeXrefStreams(bool& changed, bool holdLength) {
    std::vector<size_t> order(XrefStreams.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return XrefStreams[a].DataPosition < XrefStreams[b].DataPosition; });
    std::vector<TShift> shifts;
    // The moves of this round so far: anchors ascending, sums of the moves below each.
    std::vector<int64_t> anchors;
    std::vector<int64_t> sums = {0};
    const auto current = [&](int64_t offset) {
        return offset +
               sums[static_cast<size_t>(std::lower_bound(anchors.begin(), anchors.end(), offset) - anchors.begin())];
    };
    // A move of this round: the streams after it see it at once, everything
    // else at the round's end. Moves come mostly in file order (appended);
    // an indirect /Length padded with zeros may stand anywhere.
    const auto move = [&](int64_t anchor, int64_t delta) {
        shifts.push_back({anchor, delta});
        const auto at = static_cast<size_t>(std::upper_bound(anchors.begin(), anchors.end(), anchor) - anchors.begin());
        anchors.insert(anchors.begin() + static_cast<std::ptrdiff_t>(at), anchor);
        sums.insert(sums.begin() + static_cast<std::ptrdiff_t>(at) + 1, sums[at]);
        for (size_t k = at + 1; k < sums.size(); ++k) sums[k] += delta;
    };
    // The streams encoded in this round: index, the moves counted in, and
    // the highest offset of their rows in use (-1 when none).
    struct TEncoded {
        size_t Index;
        size_t MovesBefore;
        int64_t Highest;
    };
    std::vector<TEncoded> encoded;
    for (const size_t index : order) {
        TXrefStreamRecord& record = XrefStreams[index];
        const auto cannotWiden = [&] {
            return Refuse(TPdfRefusalKind::UnsupportedXref, "cross-reference stream with data at " +
                                                                std::to_string(record.DataPosition) +
                                                                ": its offset field cannot be widened");
        };
        if (record.CannotWiden) return cannotWiden();
        // The rows hold the offsets the round started from; the streams of
        // this round before this one may move some of them further.
        int needed = record.Data.W[1];
        bool adjusted = false;
        int64_t highest = -1;
        const int64_t rows = record.Data.RowCount();
        for (int64_t row = 0; row < rows && record.Data.W[1] > 0; ++row) {
            const TXrefStreamRow fields = record.Data.Row(row);
            if (fields.Type != 1) continue;
            highest = std::max(highest, fields.Field2);
            if (current(fields.Field2) == fields.Field2) continue;
            adjusted = true;
            needed = std::max(needed, TXrefStream::BytesFor(current(fields.Field2)));
        }
        if (!record.Moved && !adjusted) continue;
        if (needed > record.Data.W[1]) {
            if (!WidenOffsetField(record, needed)) return cannotWiden();
            changed = true;
        }
        // Encoded with those moves, while the rows keep the round's start:
        // the moves reach them with everything else at the round's end.
        TXrefStream adjustedData;
        if (adjusted) {
            adjustedData = record.Data;
            for (int64_t row = 0; row < rows; ++row) {
                const TXrefStreamRow fields = record.Data.Row(row);
                if (fields.Type == 1) adjustedData.SetOffset(row, current(fields.Field2));
            }
        }
        record.Encoded = adjusted ? adjustedData.Encode() : record.Data.Encode();
        record.Reencoded = true;
        record.Moved = false;
        encoded.push_back({index, shifts.size(), highest});
        const auto length = static_cast<int64_t>(record.Encoded.size());
        if (length != record.DataLength) {
            if (holdLength && length < record.DataLength) {
                TPositionNumber& digits = PositionNumbers[record.LengthNumber];
                const auto zeros = static_cast<int32_t>(record.DataLength - length);
                move(digits.Position, zeros);
                digits.Width += zeros;
            }
            move(record.DataPosition, length - record.DataLength);
            record.DataLength = length;
            PositionNumbers[record.LengthNumber].Value = length;
            changed = true;
        }
    }
    // A stream encoded in this round already holds the offsets that the
    // round's moves give its rows, unless a move made after its encoding
    // lies below one of them: only such a stream is encoded again (each
    // move marks the rows it reaches as moved).
    std::vector<size_t> settled;
    std::vector<int64_t> lowestAnchorFrom(shifts.size() + 1, std::numeric_limits<int64_t>::max());
    for (size_t k = shifts.size(); k-- > 0;)
        lowestAnchorFrom[k] =
            shifts[k].second == 0 ? lowestAnchorFrom[k + 1] : std::min(lowestAnchorFrom[k + 1], shifts[k].first);
    for (const TEncoded& stream : encoded)
        if (lowestAnchorFrom[stream.MovesBefore] >= stream.Highest) settled.push_back(stream.Index);
    // All at once, in the positions the round started from.
    ShiftPositions(std::move(shifts));
    for (const size_t index : settled) XrefStreams[index].Moved = false;
    return true;
}

bool TPdfCatalogEditor::WidenOffsetField(TXrefStreamRecord& record, int bytes) {
    if (record.WidthNumber == SIZE_MAX || (record.Data.UsesPredictor() && record.ColumnsNumber == SIZE_MAX) ||
        !record.Data.WidenOffsets(bytes))
        return false;
    PositionNumbers[record.WidthNumber].Value = bytes;
    if (record.ColumnsNumber != SIZE_MAX) PositionNumbers[record.ColumnsNumber].Value = record.Data.GetColumns();
    record.Moved = true;
    return true;
}

// The splices in place are only the replaced dictionaries, a few, so that
// finding the number's loaded position is a short walk.
bool TPdfCatalogEditor::KeepsLoadedDigits(const TPositionNumber& number, int64_t position) const {
    if (number.Width != number.OldWidth) return false;
    const int64_t loaded = File.LoadedPosition(position);
    if (loaded < 0 || loaded + number.Width > File.LoadedSize()) return false;
    const auto* digits = reinterpret_cast<const char*>(File.LoadedBytes(loaded, number.Width));
    const std::optional<TPdfDecimal> value =
        ReadWholeDecimal(std::string_view(digits, static_cast<size_t>(number.Width)), PdfLimits::LargestPosition);
    return value && !value->TooLarge && value->Value == number.Value;
}

// Brings every stream and every number in line with the moved bytes. Each
// change may move bytes again, so rounds run until nothing changes; then
// the rewrites become splices, in file order so that each one's position
// counts those before it.
bool TPdfCatalogEditor::KeepPositionsValid(bool holdLengths) {
    bool settled = false;
    for (int round = 0; round < 32 && !settled; ++round) {
        bool changed = false;
        // A linearized file made again with one blank more must change its
        // length, and one whose objects keep their places must keep it: no
        // stream may then shrink.
        if (!EncodeXrefStreams(changed, round >= kFreeRounds || holdLengths)) return false;
        std::vector<TShift> shifts;
        for (TPositionNumber& number : PositionNumbers) {
            const auto needed = static_cast<int32_t>(std::to_string(number.Value).size());
            if (needed <= number.Width) continue;
            shifts.push_back({number.Position, needed - number.Width});
            number.Width = needed;
            changed = true;
        }
        ShiftPositions(std::move(shifts));
        settled = !changed;
    }
    if (!settled) return Refuse(TPdfRefusalKind::UnsupportedXref, "position numbers do not settle");

    // Sorted by position first, so that the splices are made in order.
    std::vector<std::pair<int64_t, size_t>> order;  // position, number or (past the numbers) stream
    order.reserve(PositionNumbers.size() + XrefStreams.size());
    for (size_t i = 0; i < PositionNumbers.size(); ++i) order.emplace_back(PositionNumbers[i].Position, i);
    for (size_t i = 0; i < XrefStreams.size(); ++i)
        if (XrefStreams[i].Reencoded) order.emplace_back(XrefStreams[i].DataPosition, PositionNumbers.size() + i);
    std::sort(order.begin(), order.end());
    std::vector<TSplice> rewrites;
    rewrites.reserve(order.size());
    // What the rewrites so far add: a position less that is one of the file
    // with only the splices in place.
    int64_t growth = 0;
    for (const auto& [position, i] : order) {
        if (i >= PositionNumbers.size()) {
            TXrefStreamRecord& record = XrefStreams[i - PositionNumbers.size()];
            growth += static_cast<int64_t>(record.Encoded.size()) - record.OldDataLength;
            rewrites.push_back({position, record.OldDataLength, std::move(record.Encoded)});
            continue;
        }
        const TPositionNumber& number = PositionNumbers[i];
        // A number whose digits stay as loaded needs no splice (of a chain of
        // many updates, most field widths and many lengths).
        if (number.Width == number.OldWidth && KeepsLoadedDigits(number, position - growth)) continue;
        growth += number.Width - number.OldWidth;
        std::string digits = std::to_string(number.Value);
        digits.insert(0, static_cast<size_t>(number.Width) - digits.size(), '0');
        rewrites.push_back({position, number.OldWidth, std::move(digits)});
    }
    File.AddSplices(std::move(rewrites));
    return true;
}
