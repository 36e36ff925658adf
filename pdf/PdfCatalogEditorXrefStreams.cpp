// Cross-reference streams: reading them into the entries, and after the
// edit encoding them again with the shifted offsets, so that the file needs
// no reconstruction by any reader.

#include <algorithm>
#include <cstring>
#include <limits>

#include "foundation/NullValues.h"
#include "pdf/PdfCatalogEditor.h"
#include "pdf/PdfSyntax.h"

using orvik::IsNullInt;
using TResult = TXrefStream::TResult;

namespace {

// Rounds in which a cross-reference stream's encoded length may move either
// way before it is held from shrinking (see EncodeXrefStreams).
constexpr int kFreeRounds = 4;

bool IsPdfWhite(uint8_t byte) { return TPdfSyntax::IsWhite(static_cast<char16_t>(byte)); }

// The index just after "N G obj" at p in the window; -1 when no header is there.
int32_t AfterObjectHeader(const TPdfCatalogEditor::TBytes& window, int32_t p) {
    const auto size = static_cast<int32_t>(window.size());
    for (int field = 0; field < 2; ++field) {
        const int32_t start = p;
        while (p < size && window[static_cast<size_t>(p)] >= '0' && window[static_cast<size_t>(p)] <= '9') ++p;
        if (p == start || p >= size || !IsPdfWhite(window[static_cast<size_t>(p)])) return -1;
        while (p < size && IsPdfWhite(window[static_cast<size_t>(p)])) ++p;
    }
    if (p + 3 > size || std::memcmp(window.data() + p, "obj", 3) != 0) return -1;
    return p + 3;
}

int32_t SkipPdfWhite(const TPdfCatalogEditor::TBytes& window, int32_t p) {
    while (p < static_cast<int32_t>(window.size()) && IsPdfWhite(window[static_cast<size_t>(p)])) ++p;
    return p;
}

// The data must end where "endstream" follows, after at most one line end:
// a /Length that reaches into what follows would have the edit rewrite it.
bool EndsStream(const TPdfCatalogEditor::TBytes& window) {
    size_t p = 0;
    if (window[p] == '\r') ++p;
    if (window[p] == '\n') ++p;
    return std::memcmp(window.data() + p, "endstream", 9) == 0;
}

int DigitCount(const UnicodeString& text, int at) {
    int width = 0;
    while (at + width <= text.Length() && text[at + width] >= u'0' && text[at + width] <= u'9') ++width;
    return width;
}

}  // namespace

TResult TPdfCatalogEditor::ReadXrefStream(int64_t position, bool hybrid, int64_t& previous) {
    // The header must stand at the position, or after blank bytes there
    // (Acrobat's updates name such blanks; every reader skips them): a
    // number that lands anywhere else is a damaged file. That includes a
    // position inside the object number ("0 0 obj" within "40 0 obj").
    const TBytes window = Window(position, ObjectWindow);
    const int32_t header = SkipPdfWhite(window, 0);
    const int32_t afterHeader = AfterObjectHeader(window, header);
    if (afterHeader < 0) return TResult::Broken;
    if (header == 0 && position > 0 && TPdfSyntax::IsRegular(static_cast<char16_t>(Window(position - 1, 1)[0])))
        return TResult::Broken;
    const int32_t start = SkipPdfWhite(window, afterHeader);
    int32_t end = 0;
    const UnicodeString dictionary = ExtractDictionary(window, start, end);
    if (dictionary.IsEmpty() || !TPdfSyntax::IsWellFormedDictionary(dictionary)) return TResult::Broken;
    if (!IsXrefStreamDictionary(dictionary)) return TResult::Broken;
    if (TPdfSyntax::FindKey(dictionary, u"/Encrypt") != 0) Encrypted = true;
    const int64_t dictionaryPosition = position + start;

    TXrefStreamRecord record;
    const int64_t maxRows = Source.Size() / 2 + 1024 - static_cast<int64_t>(Entries.size());
    if (const TResult result = record.Data.ReadDictionary(dictionary, maxRows); result != TResult::Done) return result;

    // The data: after "stream" and its line end, /Length bytes.
    int32_t keyword = SkipPdfWhite(window, end + 1);
    if (keyword + 7 > static_cast<int32_t>(window.size()) || std::memcmp(window.data() + keyword, "stream", 6) != 0)
        return TResult::Broken;
    keyword += 6;
    if (window[static_cast<size_t>(keyword)] == '\r') ++keyword;
    if (window[static_cast<size_t>(keyword)] != '\n') return TResult::Broken;
    record.DataPosition = position + keyword + 1;
    record.LengthNumber = PositionNumbers.size();
    int64_t length = 0;
    if (!TrackLength(dictionary, dictionaryPosition, length)) return TResult::Broken;
    if (record.DataPosition + length > Source.Size() || !EndsStream(Window(record.DataPosition + length, 11)))
        return TResult::Broken;
    record.DataLength = record.OldDataLength = length;
    if (const TResult result = record.Data.Decode(Source.Bytes(record.DataPosition, length), length);
        result != TResult::Done)
        return result;
    TrackWidth(dictionary, dictionaryPosition, record);

    record.FirstEntry = Entries.size();
    size_t row = 0;
    for (const auto& [first, count] : record.Data.Index) {
        for (int64_t k = 0; k < count; ++k, ++row) {
            const TXrefStreamRow& fields = record.Data.Rows[row];
            TXrefEntry entry;
            entry.ObjectNumber = static_cast<int32_t>(first + k);
            entry.EntryPosition = -1;
            entry.Offset = fields.Field2;
            entry.Generation = static_cast<int32_t>(std::min<int64_t>(fields.Field3, INT32_MAX));
            entry.Kind = fields.Type == 0 ? 'f' : fields.Type == 1 ? 'n' : fields.Type == 2 ? 'c' : 'x';
            Entries.push_back(entry);
        }
    }

    if (!hybrid && RootObjectNumber == 0) {
        if (const int root = TPdfSyntax::FindKey(dictionary, u"/Root")) {
            int64_t number = 0;
            int r = 0;
            if (!TPdfSyntax::ReadReference(dictionary, TPdfSyntax::SkipSpace(dictionary, root + 5), number, r) ||
                number > std::numeric_limits<int32_t>::max())
                return TResult::Broken;
            RootObjectNumber = static_cast<int32_t>(number);
        }
    }
    if (const int prev = TPdfSyntax::FindKey(dictionary, u"/Prev")) {
        const int digits = TPdfSyntax::SkipSpace(dictionary, prev + 5);
        const int64_t value = ReadNumber(dictionary, digits);
        if (orvik::IsNullInt64(value)) return TResult::Broken;
        const int width = DigitCount(dictionary, digits);
        PositionNumbers.push_back({dictionaryPosition + digits - 1, width, value, width});
        // A hybrid file's stream adds to its table's section; the chain
        // goes on from the table's trailer.
        if (!hybrid) previous = value;
    }
    XrefStreams.push_back(std::move(record));
    return TResult::Done;
}

bool TPdfCatalogEditor::IsXrefStreamDictionary(const UnicodeString& dictionary) {
    const int type = TPdfSyntax::FindKey(dictionary, u"/Type");
    if (type == 0) return false;
    const int value = TPdfSyntax::SkipSpace(dictionary, type + 5);
    const int after = value + 5;
    return dictionary.SubString(value, 5) == u"/XRef" &&
           (after > dictionary.Length() || !TPdfSyntax::IsRegular(dictionary[after]));
}

// The stream's /Length, direct or in an object of its own, as a number the
// edit sets to the new data's length.
bool TPdfCatalogEditor::TrackLength(const UnicodeString& dictionary, int64_t dictionaryPosition, int64_t& length) {
    const int key = TPdfSyntax::FindKey(dictionary, u"/Length");
    if (key == 0) return false;
    const int value = TPdfSyntax::SkipSpace(dictionary, key + 7);
    int64_t number = 0;
    int r = 0;
    if (!TPdfSyntax::ReadReference(dictionary, value, number, r)) {
        const int width = DigitCount(dictionary, value);
        length = ReadNumber(dictionary, value);
        if (width == 0 || orvik::IsNullInt64(length)) return false;
        PositionNumbers.push_back({dictionaryPosition + value - 1, width, length, width, false});
        return true;
    }
    const int64_t object = FindKeywordLine(dictionary.SubString(value, r - value) + u"obj");
    if (object == 0) return false;
    const TBytes window = Window(object, 512);
    const int32_t digits = SkipLine(window, SkipWhitespace(window, 0));
    int32_t after = digits;
    length = ReadNumber(window, after);
    if (orvik::IsNullInt64(length)) return false;
    PositionNumbers.push_back({object + digits, after - digits, length, after - digits, false});
    return true;
}

// The second number of /W, which the edit raises when an offset no longer
// fits its field.
void TPdfCatalogEditor::TrackWidth(const UnicodeString& dictionary, int64_t dictionaryPosition,
                                   TXrefStreamRecord& record) {
    const int key = TPdfSyntax::FindKey(dictionary, u"/W");
    int p = TPdfSyntax::SkipSpace(dictionary, key + 2);
    if (key == 0 || p > dictionary.Length() || dictionary[p] != u'[') return;
    p = TPdfSyntax::SkipSpace(dictionary, p + 1);
    p = TPdfSyntax::SkipSpace(dictionary, p + DigitCount(dictionary, p));
    const int width = DigitCount(dictionary, p);
    if (width == 0) return;
    record.WidthNumber = PositionNumbers.size();
    PositionNumbers.push_back({dictionaryPosition + p - 1, width, record.Data.W[1], width, false});

    // A predictor's /Columns, which follows the row width.
    const int parameters = TPdfSyntax::FindKey(dictionary, u"/DecodeParms");
    if (parameters == 0) return;
    int open = TPdfSyntax::SkipSpace(dictionary, parameters + 12);
    if (open <= dictionary.Length() && dictionary[open] == u'[') open = TPdfSyntax::SkipSpace(dictionary, open + 1);
    const int close = TPdfSyntax::SkipValue(dictionary, open);
    if (close == 0) return;
    const UnicodeString inner = dictionary.SubString(open, close - open);
    const int columns = TPdfSyntax::FindKey(inner, u"/Columns");
    if (columns == 0) return;
    const int digits = TPdfSyntax::SkipSpace(inner, columns + 8);
    const int count = DigitCount(inner, digits);
    if (count == 0) return;
    record.ColumnsNumber = PositionNumbers.size();
    PositionNumbers.push_back(
        {dictionaryPosition + open - 1 + digits - 1, count, record.Data.GetColumns(), count, false});
}

// Encodes every stream with the current offsets; changed when a length or a
// width differs from the last round, which moves bytes again. With
// holdLength a stream's bytes no longer shrink: a stream that lists the
// objects behind it (the first-page stream of a linearized file) can flip
// between two encoded lengths, each giving the offsets that encode to the
// other; a shorter encoding then takes leading zeros in its /Length instead,
// which keeps every later byte where it was.
bool TPdfCatalogEditor::EncodeXrefStreams(bool& changed, bool holdLength) {
    for (TXrefStreamRecord& record : XrefStreams) {
        int needed = record.Data.W[1];
        for (size_t row = 0; row < record.Data.Rows.size(); ++row) {
            TXrefStreamRow& fields = record.Data.Rows[row];
            if (fields.Type == 1) fields.Field2 = Entries[record.FirstEntry + row].Offset;
            needed = std::max(needed, record.Data.W[1] == 0 ? 0 : TXrefStream::BytesFor(fields.Field2));
        }
        if (needed > record.Data.W[1]) {
            if (record.WidthNumber == SIZE_MAX || !record.Data.WidenOffsets(needed)) return false;
            if (record.Data.UsesPredictor() && record.ColumnsNumber == SIZE_MAX) return false;
            PositionNumbers[record.WidthNumber].Value = needed;
            if (record.ColumnsNumber != SIZE_MAX) PositionNumbers[record.ColumnsNumber].Value = record.Data.GetColumns();
            changed = true;
        }
        record.Encoded = record.Data.Encode();
        const auto length = static_cast<int64_t>(record.Encoded.size());
        if (length != record.DataLength) {
            if (holdLength && length < record.DataLength) {
                TPositionNumber& digits = PositionNumbers[record.LengthNumber];
                const auto zeros = static_cast<int32_t>(record.DataLength - length);
                ShiftPositions(digits.Position, zeros);
                digits.Width += zeros;
            }
            ShiftPositions(record.DataPosition, length - record.DataLength);
            record.DataLength = length;
            PositionNumbers[record.LengthNumber].Value = length;
            changed = true;
        }
    }
    return true;
}

// Brings every stream and every number in line with the moved bytes. Each
// change may move bytes again, so rounds run until nothing changes; then
// the rewrites become splices, in file order so that each one's position
// counts those before it.
bool TPdfCatalogEditor::KeepPositionsValid() {
    bool settled = false;
    for (int round = 0; round < 32 && !settled; ++round) {
        bool changed = false;
        // A linearized file made again with one blank more must change its
        // length: no stream may then take the blank back by shrinking.
        if (!EncodeXrefStreams(changed, round >= kFreeRounds || PadCatalog)) return false;
        for (TPositionNumber& number : PositionNumbers) {
            const auto needed = static_cast<int32_t>(std::to_string(number.Value).size());
            if (needed <= number.Width) continue;
            ShiftPositions(number.Position, needed - number.Width);
            number.Width = needed;
            changed = true;
        }
        settled = !changed;
    }
    if (!settled) return false;

    struct TRewrite {
        int64_t Position;
        int64_t OldLength;
        std::string Bytes;
    };
    std::vector<TRewrite> rewrites;
    for (const TPositionNumber& number : PositionNumbers) {
        std::string digits = std::to_string(number.Value);
        digits.insert(0, static_cast<size_t>(number.Width) - digits.size(), '0');
        rewrites.push_back({number.Position, number.OldWidth, digits});
    }
    for (const TXrefStreamRecord& record : XrefStreams)
        rewrites.push_back({record.DataPosition, record.OldDataLength, record.Encoded});
    std::sort(rewrites.begin(), rewrites.end(),
              [](const TRewrite& a, const TRewrite& b) { return a.Position < b.Position; });
    for (const TRewrite& rewrite : rewrites)
        AddSplice(rewrite.Position, rewrite.OldLength, rewrite.Bytes);
    return true;
}
