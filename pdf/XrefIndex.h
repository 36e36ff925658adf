#pragma once
// What the cross-reference reader (TXrefReader) knows of a file: every
// entry of its chain of sections with its kind and source, each section's
// place, each cross-reference stream's rows and data, and every number in
// the file that names a byte position or that the edit sets. Objects are
// looked up through an index of the subsections' number ranges, never by
// scanning the entries: a lookup costs the logarithm of the number of
// subsections, however many entries they hold.
//
// The index knows nothing of the catalog but the newest trailer's /Root.
// The position book (TPositionBook) moves what it holds as bytes move.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pdf/PositionNumber.h"
#include "pdf/XrefEntry.h"
#include "pdf/XrefStream.h"

// A cross-reference stream of the file: its decoded rows, which are its
// entries (the offsets of rows in use move with the bytes right there, so a
// row costs no more memory than its bytes), and where its data stands, so
// that it can be encoded again with the shifted offsets.
struct TXrefStreamRecord {
    TXrefStream Data;
    int64_t DataPosition = 0;
    // The data's length as it stands, and as loaded.
    int64_t DataLength = 0;
    int64_t OldDataLength = 0;
    // Its /Length, /W field width and predictor /Columns among the index's
    // numbers (SIZE_MAX: none to keep).
    size_t LengthNumber = 0;
    size_t WidthNumber = SIZE_MAX;
    size_t ColumnsNumber = SIZE_MAX;
    // The object that holds /Length, until the reader resolves it once the
    // chain is read; 0 when written directly.
    int32_t LengthObject = 0;
    // Its section's index.
    size_t Section = 0;
    // Set once its rows have been encoded anew into Encoded.
    bool Reencoded = false;
    // Set when an offset of its rows moved since it was last encoded.
    bool Moved = false;
    // Set when an offset moved beyond what its field can be widened to hold.
    bool CannotWiden = false;
    std::string Encoded;
};

class TXrefIndex {
public:
    // The lines of the classic tables, section by section from the newest;
    // the rows of cross-reference streams stay in their streams.
    std::vector<TXrefEntry> Entries;
    // Where each section of the chain starts in Entries (a table and the
    // stream its "/XRefStm" names count as one section).
    std::vector<size_t> SectionStarts;
    // Cross-reference streams in the order read. A deque: a chain of many
    // sections adds records without copying those read.
    std::deque<TXrefStreamRecord> Streams;
    // The numbers outside the entries that the edit keeps right: the final
    // "startxref" and each revision's, every "/Prev" and "/XRefStm", and
    // the "/Length", field widths and "/First" of the streams it rewrites.
    std::deque<TPositionNumber> Numbers;
    // Object streams that the edit rewrites: where their data stands, and
    // its length as loaded.
    std::vector<std::pair<int64_t, int64_t>> RewrittenObjectStreams;
    // A file without cross-reference data: where the dictionary whose /Root
    // the text search followed begins and ends. Its bytes must stay as they
    // are, or the edited file would lead elsewhere.
    std::optional<std::pair<int64_t, int64_t>> SearchedTrailer;
    // Rows of all streams read, which with Entries the file's size bounds.
    int64_t StreamRows = 0;
    // The catalog's object number that the newest trailer naming one
    // gives; 0 when none does.
    int32_t Root = 0;
    // Set when a trailer names an encryption dictionary: object streams are
    // then encrypted and cannot be rewritten.
    bool Encrypted = false;

    void Clear() { *this = TXrefIndex(); }
    // True when no section listed anything: no cross-reference data read.
    bool IsEmpty() const { return Entries.empty() && Streams.empty(); }
    // Builds the lookup over the sections read; Find and Resolve need it.
    // Entries and rows may then change their offsets, not their numbers.
    void BuildLookup();
    // The entry that readers take for the object: that of the newest
    // section listing it, where a listing in use wins over a free one within
    // a section (a table and its stream). A stream's rows come back as
    // entries of source StreamRow: compressed ones as Compressed (the object
    // stream's number as Offset, the index as Generation), others of an
    // unknown type Unknown. Nothing when the newest section listing the
    // object lists it free, or none lists it.
    std::optional<TXrefEntry> Find(int32_t objectNumber) const;
    // The entry that a reference "objectNumber generation R" names, as
    // readers resolve it: Find's entry when it is in use with that
    // generation, inside an object stream with generation 0, or of an unknown
    // kind; nothing when the reference stands for null (object 0, listed in
    // use by no section, another generation).
    std::optional<TXrefEntry> Resolve(int32_t objectNumber, int64_t generation) const;
    // Every entry read, the rows of cross-reference streams included,
    // section by section from the newest: a copy made for checks and tests.
    std::vector<TXrefEntry> AllEntries() const;
    // True when a range overlaps the data of a stream the edit rewrites.
    bool LiesInRewrittenData(int64_t begin, int64_t end) const;
    // A stream row's entry.
    static TXrefEntry StreamEntry(int32_t objectNumber, const TXrefStreamRow& row);
    // Table lines name a position unless free; a stream's rows only when of
    // type 1 (in use, not compressed).
    static bool NamesPosition(const TXrefEntry& entry);

private:
    // A run of consecutive object numbers that one section lists: a run of
    // table lines from Entries[Start], or of a stream's rows from row Start
    // of Streams[Stream] (SIZE_MAX for table lines).
    struct TRange {
        int64_t First = 0;
        int64_t End = 0;
        size_t Section = 0;
        size_t Stream = SIZE_MAX;
        size_t Start = 0;
    };
    TXrefEntry EntryOf(const TRange& range, int32_t objectNumber) const;

    // Every range, section by section in listing order.
    std::vector<TRange> Ranges;
    // The lookup: object numbers from Bounds[k] up to Bounds[k + 1] are
    // listed first by Ranges[FirstRange[k]] (SIZE_MAX: by none).
    std::vector<int64_t> Bounds;
    std::vector<size_t> FirstRange;
};
