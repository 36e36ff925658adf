#pragma once
// The search of a whole file for a signature, fed the file's bytes once, in
// order, in windows of any size (as TLazyFileBuffer::ReadThrough or a file
// in memory hands them over). A signature dictionary (a document timestamp's
// too) holds a /ByteRange name, which readers need to verify it: wherever
// that name stands, the file counts as signed. It stands in the file's bytes
// (escapes decoded, every revision), or, compressed or encoded, in an object
// stream: each object stream that the cross-reference data names is decoded
// as its data goes by (the filters of StreamDecoding.h, at most
// TObjectStream::LargestData bytes each) and searched too. An object stream
// that cannot be decoded (encrypted, an unknown filter, damaged, too large)
// might hold a signature: in a file with a form, where readers look for
// signatures, that counts as signed as well; without a form no reader
// verifies one.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pdf/PdfRefusal.h"

class TSignatureSearch {
public:
    // An object stream to look inside: its object number, where its data
    // starts (counted from the file's first byte) and how long it is, and its
    // dictionary's text; or, Failure set, why it could not be found.
    struct TStreamData {
        int64_t Number = 0;
        int64_t DataPosition = 0;
        int64_t DataLength = 0;
        std::string Dictionary;
        std::string Failure;
    };

    // A search of the bytes from start on (the file's header; the bytes
    // before it are no part of the document), positions in refusals counted
    // from there.
    TSignatureSearch(int64_t start, std::vector<TStreamData> streams, bool hasForm);

    // Sees the next window: position counts from the file's first byte, last
    // says that it ends where the file does. Windows come in order, without
    // gaps. Once a signature is found the rest is passed over.
    void Inspect(int64_t position, const uint8_t* bytes, int64_t size, bool last);
    // True once a signature has been found.
    bool Found() const { return Signature.Kind != TPdfRefusalKind::None; }
    // After the last window: the refusal (Signed) when the file counts as
    // signed, Kind None otherwise.
    TPdfRefusal Result() const;

private:
    // The /ByteRange name in the file's bytes, across windows.
    void SearchBytes(int64_t position, const uint8_t* bytes, int64_t size, bool last);
    // The object streams' data, gathered as it goes by and searched whole.
    void GatherStreams(int64_t position, const uint8_t* bytes, int64_t size);
    void SearchStream(const TStreamData& stream, const std::string& data);
    void NoteUndecodable(const TStreamData& stream, const std::string& why);

    int64_t Start;
    bool HasForm;
    // Sorted by data position; those before NextStream are done or gathering.
    std::vector<TStreamData> Streams;
    size_t NextStream = 0;
    // The streams gathering their data: index into Streams, and the data so far.
    struct TGathering {
        size_t Stream;
        std::string Data;
    };
    std::vector<TGathering> Gathering;
    int64_t GatheredBytes = 0;
    // The last bytes of the window before, where a name may start that
    // ends in the next one.
    std::string Carry;
    TPdfRefusal Signature;
    TPdfRefusal Undecodable;
};
