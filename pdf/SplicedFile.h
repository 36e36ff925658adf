#pragma once
// A file being edited as the bytes loaded plus splices: the edited file is
// the loaded one with every splice put in, so no byte behind a replaced
// range is moved in memory until the edit is carried out (Materialize) or
// saved (WriteTo). Either reads the loaded file once more, whole and in
// order (TLazyFileBuffer::ReadThrough), and shows every byte of it to a
// caller's inspection on the way.
//
// Two kinds of position meet here: loaded positions, in the bytes as loaded,
// and edited positions, in the file with every splice put in. Splices never
// overlap one another; the pieces of the edited file are the loaded ranges
// between splices and the splices' bytes, in order.
//
// Both count from the file's start, or from a later start that SetStart
// names (where a PDF's header stands after other bytes, readers count
// every position from it): the bytes before it are kept as they are, ahead
// of every piece, and take no part in the edit.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/LazyFileBuffer.h"

class TFileStream;

class TSplicedFile {
public:
    using TBytes = std::vector<uint8_t>;
    // A replacement: OldLength bytes at Position become Bytes. Stored with
    // a loaded position; AddSplices takes edited positions (see there).
    struct TSplice {
        int64_t Position;
        int64_t OldLength;
        std::string Bytes;
    };

    // Takes over a file opened for lazy reading (TLazyFileBuffer::Open: the
    // caller opens it, as the one who knows its name) and drops every splice.
    void Open(TLazyFileBuffer loaded);
    // Loads a copy of the given bytes and drops every splice.
    void Assign(const void* data, int64_t size);
    // An empty file, no splices.
    void Clear();
    // Counts every position from start on (0 after Open, Assign, Clear).
    // Only while there are no splices; start must lie inside the bytes.
    void SetStart(int64_t start);
    int64_t Start() const { return StartAt; }

    // The bytes loaded from the start on.
    int64_t LoadedSize() const { return Loaded.Size() - StartAt; }
    // The loaded bytes from position on, as TLazyFileBuffer::Bytes (the
    // range must lie inside them: std::out_of_range otherwise; EInOutError
    // when reading fails or the file changed).
    const uint8_t* LoadedBytes(int64_t position, int64_t length) const {
        return Loaded.Bytes(StartAt + position, length);
    }
    // The loaded bytes in overlapping windows, as TLazyFileBuffer::Scan,
    // from the start on and with positions counted from there: a search of
    // the whole file in memory of one window's size.
    void ScanLoaded(int64_t window, int64_t overlap, const TLazyFileBuffer::TVisitor& visit) const {
        Loaded.Scan(StartAt, window, overlap, [&](int64_t position, const uint8_t* bytes, int64_t size, bool last) {
            return visit(position - StartAt, bytes, size, last);
        });
    }
    // The whole file as loaded, the bytes before the start included, and
    // its bytes from a position counted from its first byte.
    int64_t FileSize() const { return Loaded.Size(); }
    const uint8_t* FileBytes(int64_t position, int64_t length) const { return Loaded.Bytes(position, length); }

    // The size of the edited file; linear in the number of splices.
    int64_t EditedSize() const;
    // The loaded position of an edited position; nothing when it lies inside a
    // splice's bytes. Linear in the number of splices.
    std::optional<int64_t> LoadedPosition(int64_t editedPosition) const;
    // size bytes of the edited file from position on; bytes beyond its
    // end (or a position outside it) read as zeros. Without splices only
    // the loaded bytes asked for are read.
    TBytes Window(int64_t position, int64_t size) const;

    // Replaces oldLength bytes at an edited position outside every splice
    // (or at a splice's end) with bytes; the replaced bytes must lie outside
    // every splice too.
    void AddSplice(int64_t editedPosition, int64_t oldLength, const std::string& bytes);
    // The same for many splices at once in one pass over those present:
    // given in order of their edited positions, each position counting the
    // splices of the list before it (as when they are made one by one from
    // the first), none overlapping another.
    void AddSplices(std::vector<TSplice> splices);
    // Forgets every splice: the edited file is the loaded one again.
    void DropSplices() { Splices.clear(); }
    // True when some splice puts in bytes other than those it replaces.
    bool ChangesAnything() const;

    // Writes into the loaded bytes in place, each write given by the edited
    // position of bytes that lie outside every splice, so that the edited
    // file shows them there. Made once (linear in the splices), then each
    // write costs a binary search. Valid while the splices stay as they are.
    class TInPlaceWriter {
    public:
        // The loaded bytes that stand at editedPosition in the edited file,
        // to be written; std::out_of_range when they lie beyond the loaded
        // bytes, EInOutError as LoadedBytes.
        uint8_t* Bytes(int64_t editedPosition, int64_t length);

    private:
        friend class TSplicedFile;
        explicit TInPlaceWriter(TSplicedFile& file);
        TSplicedFile& File;
        // Each splice's edited position, and the growth of the splices up to
        // and including it.
        std::vector<int64_t> Starts;
        std::vector<int64_t> GrowthThrough;
    };
    TInPlaceWriter InPlaceWriter() { return TInPlaceWriter(*this); }

    // The edited file from the start on, piece by piece, in order: ranges of
    // the loaded bytes (by loaded position) and the bytes of splices; empty
    // pieces are left out.
    void ForEachPiece(const std::function<void(int64_t position, int64_t length)>& loaded,
                      const std::function<void(const std::string& bytes)>& inserted) const;
    // What sees each window of the loaded file (bytes before the start
    // included, positions counted from the file's first byte) as the file
    // holds it, when the edited file is made (see TLazyFileBuffer::ReadThrough).
    using TInspect = TLazyFileBuffer::TInspect;
    // Carries the splices out: the edited file (behind the bytes before the
    // start) becomes the loaded bytes, held in memory (no file behind them
    // any more), and no splice is left. Nothing happens without splices.
    // Raises as TLazyFileBuffer::ReadThrough, std::bad_alloc; the file is
    // then as it was.
    void Materialize() {
        if (!Splices.empty()) Rebuild(nullptr);
    }
    // The same, and a file's bytes read into memory also without splices;
    // inspect sees every window of the file on the way (and what it raises
    // leaves the file as it was).
    void ReadIntoMemory(const TInspect& inspect) {
        if (!Splices.empty() || !Loaded.IsInMemory()) Rebuild(inspect);
    }
    // Writes the whole edited file to file, the bytes before the start
    // first, small pieces gathered into larger writes. Raises EInOutError
    // and as Materialize.
    void WriteTo(TFileStream& file, const TInspect& inspect = nullptr) const;
    // True when the loaded bytes are all in memory, with no file behind them.
    bool IsInMemory() const { return Loaded.IsInMemory(); }
    // The loaded file's digest, as TLazyFileBuffer has it.
    bool HasDigest() const { return Loaded.HasDigest(); }
    bool ContentUnchanged() const { return Loaded.ContentUnchanged(); }
    // The loaded file's identity, and its change time taken after a save of
    // the caller's own renamed it (see TLazyFileBuffer).
    const TFileIdentity& Identity() const { return Loaded.Identity(); }
    void TakeOwnChangeTime() { Loaded.TakeOwnChangeTime(); }

private:
    void Rebuild(const TInspect& inspect);
    // Hands the edited file's bytes on to put, in order, in one pass over
    // the loaded file.
    void Emit(const TInspect& inspect, const std::function<void(const uint8_t* bytes, int64_t size)>& put) const;

    TLazyFileBuffer Loaded;
    int64_t StartAt = 0;
    // In order of their loaded positions.
    std::vector<TSplice> Splices;
};
