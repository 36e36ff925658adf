#pragma once
// Reads the cross-reference streams of a file into its index: one stream
// object at a time (its dictionary, its data decoded into rows, its /Prev),
// and the /Length of any stream, written directly or held in an object of
// its own that is found through its entry. Every number read that names a
// position or that the edit sets goes into the index's numbers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pdf/PdfDictionary.h"
#include "pdf/PdfRefusal.h"
#include "pdf/PdfResult.h"
#include "pdf/SplicedFile.h"
#include "pdf/XrefIndex.h"

class TXrefStreamReader {
public:
    using TResult = TXrefStream::TResult;

    // Reads file into index; both must outlive the reader.
    TXrefStreamReader(const TSplicedFile& file, TXrefIndex& index) : File(file), Index(index) {}

    // Reads the stream whose "N G obj" header stands at position (or after
    // blank bytes there) into a record of the index, as part of the newest
    // section: its /Prev (nothing when none, or when hybrid: a hybrid file's
    // stream adds to its table's section, whose trailer goes on). The
    // refusal when it cannot be read as it stands: UnsupportedXref for data
    // of a kind this editor cannot keep valid, TooLarge for numbers beyond
    // the limit, else BrokenXref.
    TPdfResult<std::optional<int64_t>> Read(int64_t position, bool hybrid);
    // Once the chain is read (and the index's lookup built): each stream's
    // /Length held in an object of its own, found through its entry and
    // checked against the data. Kind None when all fit; else the refusal
    // of the first that does not.
    TPdfRefusal ResolveLengths();
    // A stream's /Length, as a number the edit sets: written directly, or
    // held in an object found through its entry (the chain read). Nothing
    // when it is neither a number nor a reference to an object; the refusal
    // when its number is beyond the limit or its object does not hold it.
    TPdfResult<std::optional<int64_t>> TrackLength(const TPdfDictionary& keys, int64_t dictionaryPosition);
    static bool IsXrefStreamDictionary(const TPdfDictionary& keys);

private:
    using TBytes = std::vector<uint8_t>;
    // A /Length written directly (Object 0; tracked at once), or the object
    // that holds it.
    struct TLength {
        int64_t Length = 0;
        int32_t Object = 0;
    };
    // Nothing when it is neither (or names no possible object); the refusal
    // (TooLarge) when the number written is beyond the limit.
    TPdfResult<std::optional<TLength>> ReadLength(const TPdfDictionary& keys, int64_t dictionaryPosition);
    // The length that the object holds, found through its entry, tracked as
    // a number the edit sets. The refusal when the object is not listed in
    // use, or is not "N G obj" followed by a number, or that number lies in
    // data the edit rewrites or beyond the limit.
    TPdfResult<int64_t> ResolveLength(int32_t object, const std::string& where);
    // The window at a stream's object that reading it needs.
    TBytes HeadWindow(int64_t position) const;
    // The second number of /W, which the edit raises when an offset no
    // longer fits its field, and a predictor's /Columns, which follows it.
    void TrackWidth(const TPdfDictionary& keys, int64_t dictionaryPosition, TXrefStreamRecord& record);
    // The bytes from a stream's data position up to the first "endstream",
    // searched no further than data decoding to decodedBytes can reach;
    // nothing when there is none.
    std::optional<int64_t> DataUpToEndstream(int64_t dataPosition, int64_t decodedBytes) const;

    const TSplicedFile& File;
    TXrefIndex& Index;
};
