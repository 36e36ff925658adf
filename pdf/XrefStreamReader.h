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
#include "pdf/SplicedFile.h"
#include "pdf/XrefIndex.h"

class TXrefStreamReader {
public:
    using TResult = TXrefStream::TResult;

    // Reads file into index; a failure's reason goes to refusal (the first
    // one only). All three must outlive the reader.
    TXrefStreamReader(const TSplicedFile& file, TXrefIndex& index, TPdfRefusal& refusal)
        : File(file), Index(index), Refusal(refusal) {}

    // Reads the stream whose "N G obj" header stands at position (or after
    // blank bytes there) into a record of the index, as part of the newest
    // section. previous becomes its /Prev (nothing when none, or when hybrid: a
    // hybrid file's stream adds to its table's section, whose trailer goes
    // on). Broken or Unsupported, with the refusal recorded, when it cannot
    // be read as it stands.
    TResult Read(int64_t position, bool hybrid, std::optional<int64_t>& previous);
    // Once the chain is read (and the index's lookup built): each stream's
    // /Length held in an object of its own, found through its entry and
    // checked against the data. False, with the refusal recorded, when one
    // does not fit.
    bool ResolveLengths();
    // A stream's /Length, as a number the edit sets: written directly, or
    // held in an object found through its entry (the chain read). Nothing,
    // with the refusal recorded where one is, when it cannot be read.
    std::optional<int64_t> TrackLength(const TPdfDictionary& keys, int64_t dictionaryPosition);
    static bool IsXrefStreamDictionary(const TPdfDictionary& keys);

private:
    using TBytes = std::vector<uint8_t>;
    // A /Length written directly (Object 0; tracked at once), or the object
    // that holds it.
    struct TLength {
        int64_t Length = 0;
        int32_t Object = 0;
    };
    std::optional<TLength> ReadLength(const TPdfDictionary& keys, int64_t dictionaryPosition);
    // The length that the object holds, found through its entry, tracked as
    // a number the edit sets. Nothing, with the refusal recorded, when the
    // object is not listed in use, or is not "N G obj" followed by a number,
    // or that number lies in data the edit rewrites.
    std::optional<int64_t> ResolveLength(int32_t object, const std::string& where);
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
    TPdfRefusal& Refusal;
};
