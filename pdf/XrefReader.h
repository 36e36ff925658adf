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
#include "pdf/PdfResult.h"
#include "pdf/SplicedFile.h"
#include "pdf/XrefIndex.h"
#include "pdf/XrefStreamReader.h"

class TXrefReader {
public:
    // Reads file into index; both must outlive the reader.
    TXrefReader(const TSplicedFile& file, TXrefIndex& index) : File(file), Index(index), Streams(file, index) {}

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
    // index; the refusal (NoStartXref, TooLarge) when there is none to
    // follow (position 0 is the file's header).
    TPdfResult<int64_t> ReadStartXref();
    // How reading the chain of sections ended: read whole (the index's
    // lookup built); failed before any section was read, where a text search
    // for the catalog may serve instead; or failed where that fallback would
    // leave offsets stale (a section already read, data of an unsupported
    // kind, numbers beyond the limit).
    enum class TChain { Read, NotFound, Unusable };
    // That ending, with the refusal of a chain not read whole (Kind None
    // when Read).
    struct TChainRead {
        TChain Outcome = TChain::Read;
        TPdfRefusal Refusal;
    };
    TChainRead ReadChain(int64_t position);
    // The fields of one table line: offset, generation, kind; nothing when
    // a field is not decimal digits.
    static std::optional<TXrefEntry> ParseEntry(const uint8_t* line);

private:
    using TBytes = std::vector<uint8_t>;
    // Where a classic section leads: its trailer's /Prev (nothing when none),
    // and the position just after the trailer dictionary.
    struct TSectionEnd {
        std::optional<int64_t> Previous;
        int64_t End = 0;
    };
    // The classic section whose "xref" stands at position; the refusal
    // (BrokenXref, UnsupportedXref or TooLarge from a hybrid file's stream)
    // when it cannot be read.
    TPdfResult<TSectionEnd> ReadSection(int64_t position);
    // The subsection "first count" and its entry lines at position: where
    // what follows them starts, past blank lines; the refusal (BrokenXref)
    // when it cannot be read, or only blanks follow.
    TPdfResult<int64_t> ReadSubsection(int64_t position);
    TPdfResult<TSectionEnd> ReadTrailer(int64_t position);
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

    const TSplicedFile& File;
    TXrefIndex& Index;
    TXrefStreamReader Streams;
    // Where the digits after the file's last "startxref" stand, once read.
    int64_t FinalStartXref = 0;
};
