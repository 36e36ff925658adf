#pragma once
// The position book: what a splice of the edit means for every number that
// names a byte position. It moves the index's entries, position numbers and
// cross-reference stream rows with the bytes, widens a stream's offset
// field where an offset outgrows it, encodes the streams again, and turns
// every changed number into a splice of its own, so that each "startxref",
// "/Prev", "/XRefStm", "/Length" and table line holds the right digits in
// the edited file. It knows nothing of catalogs: it takes moves and splices.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pdf/PdfRefusal.h"
#include "pdf/PdfResult.h"
#include "pdf/PositionNumber.h"
#include "pdf/SplicedFile.h"
#include "pdf/XrefEntry.h"
#include "pdf/XrefIndex.h"
#include "platform/MemoryStream.h"

class TPositionBook {
public:
    // anchor, delta: every position behind anchor moves by delta.
    using TShift = std::pair<int64_t, int64_t>;

    // Keeps the positions of file's edit, as index lists them; both outlive
    // the book.
    TPositionBook(TSplicedFile& file, TXrefIndex& index) : File(file), Index(index) {}

    // Starts an edit: with watchNamed, a later move of a position that an
    // entry or number names is noted (NamedPositionsMoved).
    void Begin(bool watchNamed);
    // True when a move of this edit changed a position that something names
    // (always watched for the rows of cross-reference streams).
    bool NamedPositionsMoved() const { return Moved; }

    // Moves every position behind anchor by delta: entries, position
    // numbers and stream data.
    void Shift(int64_t anchor, int64_t delta) { Shift(std::vector<TShift>{{anchor, delta}}); }
    // Several such moves at once, each anchor a position from before any of
    // them; one pass, however many there are.
    void Shift(std::vector<TShift> shifts);
    // Replaces oldLength bytes at an edited position with text, the object
    // that starts at anchor growing by the difference.
    void Replace(int64_t anchor, int64_t position, int64_t oldLength, const std::string& text);

    // Brings every stream and every number in line with the moved bytes and
    // adds their splices. holdLengths: no stream may shrink (the edit keeps
    // the file's length, or must make it one longer). Kind None when all is
    // in line; the refusal (UnsupportedXref) when the streams cannot hold the
    // moved offsets or the numbers do not settle.
    TPdfRefusal Settle(bool holdLengths);
    // Writes the table lines' offsets into the loaded bytes where they stand.
    void WriteTableOffsets();

    // True when nothing the edit rewrites (a table line, a number, a
    // stream's data) or must keep (the dictionary a text search took /Root
    // from) lies inside the range and no named position falls inside it.
    bool RegionIsUntouched(int64_t begin, int64_t end) const;
    // True when the file and every offset can grow by growth (and the
    // numbers by what they may gain) and still fit ten digits.
    bool OffsetsStayInRange(int64_t growth) const;

    // Writes the entry's offset as ten digits at its line's position.
    static void WriteXrefOffset(TMemoryStream& stream, const TXrefEntry& entry);
    // Ten digits, zero-padded, for offsets below 10^10.
    static void FormatOffset(int64_t offset, uint8_t* digits);

private:
    // One round of encoding the streams whose offsets moved: true when a
    // length or a width changed (which moves bytes again); the refusal
    // (UnsupportedXref) when an offset field cannot be widened.
    TPdfResult<bool> EncodeXrefStreams(bool holdLength);
    // Widens a stream's offset field to bytes, with its /W and /Columns numbers.
    bool WidenOffsetField(TXrefStreamRecord& record, int bytes);
    // True when the number's digits are those the loaded file has where it
    // stands at position in the file with the splices in place.
    bool KeepsLoadedDigits(const TPositionNumber& number, int64_t position) const;

    TSplicedFile& File;
    TXrefIndex& Index;
    bool Watch = false;
    bool Moved = false;
};
