#pragma once
// Reads a file's cross-reference data into its index (TXrefIndex): the
// number after the last "startxref", then the chain of sections it names
// through every "/Prev", each a classic table with its trailer (and the
// stream a hybrid file's "/XRefStm" names) or a cross-reference stream.
// Every number met that names a position goes into the index, so that the
// edit can keep it right; so does each revision's own "startxref" that names
// a section of the chain. Knows nothing of the catalog but the trailers'
// /Root.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pdf/PdfDecimal.h"
#include "pdf/PdfRefusal.h"
#include "pdf/SplicedFile.h"
#include "pdf/XrefIndex.h"
#include "pdf/XrefStreamReader.h"

class TXrefReader {
public:
    // Reads file into index; a failure's reason goes to refusal (the first
    // one only). All three must outlive the reader.
    TXrefReader(const TSplicedFile& file, TXrefIndex& index, TPdfRefusal& refusal)
        : File(file), Index(index), Refusal(refusal), Streams(file, index) {}

    // The last "startxref" in the last 1024 bytes of file (as edited):
    // where the first non-blank byte after it stands, and the number read
    // there, if one can be. Nothing when there is no keyword, or only blanks
    // follow it.
    struct TStartXref {
        int64_t DigitsPosition = 0;
        std::optional<TPdfDecimal> Number;
    };
    static std::optional<TStartXref> LocateStartXref(const TSplicedFile& file);
    // The position that the last "startxref" names, its number kept in the
    // index; nothing, with the refusal recorded (NoStartXref, TooLarge), when
    // there is none to follow (position 0 is the file's header).
    std::optional<int64_t> ReadStartXref();
    // How reading the chain of sections ended: read whole (the index's
    // lookup built); failed before any section was read, where a text search
    // for the catalog may serve instead; or failed where that fallback would
    // leave offsets stale (a section already read, data of an unsupported
    // kind, numbers beyond the limit).
    enum class TChain { Read, NotFound, Unusable };
    TChain ReadChain(int64_t position);
    // The fields of one table line: offset, generation, kind; nothing when
    // a field is not decimal digits.
    static std::optional<TXrefEntry> ParseEntry(const uint8_t* line);

private:
    using TResult = TXrefStream::TResult;
    using TBytes = std::vector<uint8_t>;
    // A classic section whose "xref" stands at position; previous becomes
    // its trailer's /Prev (nothing when none) and end the position just after the
    // trailer dictionary.
    TResult ReadSection(int64_t position, std::optional<int64_t>& previous, int64_t& end);
    // One subsection "first count" and its entry lines; position moves past
    // its last line. False when it cannot be read.
    bool ReadSubsection(int64_t& position);
    TResult ReadTrailer(int64_t position, std::optional<int64_t>& previous, int64_t& end);
    // The "startxref" number that ends the revision whose cross-reference
    // data ends at after (a trailer, or a stream's data): where its digits
    // stand and their value; nothing when there is none.
    std::optional<TPositionNumber> RevisionStartXref(int64_t after, bool stream) const;
    // Where a classic section's "xref" stands when it stands at position, or
    // after white space there; nothing when none does.
    std::optional<int64_t> ClassicSectionAt(int64_t position) const;
    // Past blank lines between the last entry and the next subsection
    // header or "trailer"; false when only blanks follow.
    bool SkipBlankBytes(int64_t& position) const;
    // A BrokenXref refusal with the text, as a section's result.
    TResult Broken(const TPdfPlace& place, const std::string& detail);
    // The refusal that a stream's reading returned, as a section's result.
    TResult StreamFailed(const TPdfRefusal& refusal);

    const TSplicedFile& File;
    TXrefIndex& Index;
    TPdfRefusal& Refusal;
    TXrefStreamReader Streams;
    // Where the digits after the file's last "startxref" stand, once read.
    int64_t FinalStartXref = 0;
};
