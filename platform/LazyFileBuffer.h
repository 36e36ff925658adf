#pragma once
// A file's bytes, read on first use: the buffer has the file's size, but a
// chunk is read from the file only when a caller asks for bytes inside it,
// so pages never asked for cost neither reading nor memory. The file is kept
// open; any sign that it changed since it was opened (identity, size,
// modification or change time) makes every later read raise EInOutError
// rather than mix two versions. Bytes put in from memory count as read
// throughout.
//
// The whole file is read once more, in order, when it is written out
// (ReadThrough): whoever needs to see every byte (a search) looks at them
// there, and that pass checks that the file still holds what was read from
// it, chunk by chunk. Where time stamps may not show a change (see
// ChangeStamps.h) a digest of the whole file taken at the start
// (TakeDigest) is checked too.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/PlainFile.h"
#include "platform/UnicodeString.h"

class TLazyFileBuffer {
public:
    // Chunks of this many bytes are read at once.
    static constexpr int64_t ChunkSize = 64 * 1024;

    TLazyFileBuffer() = default;
    ~TLazyFileBuffer() = default;
    TLazyFileBuffer(const TLazyFileBuffer&) = delete;
    TLazyFileBuffer& operator=(const TLazyFileBuffer&) = delete;
    TLazyFileBuffer(TLazyFileBuffer&& other) noexcept;
    TLazyFileBuffer& operator=(TLazyFileBuffer&& other) noexcept;

    // Opens a regular file for reading; nothing is read yet. Raises EInOutError.
    void Open(const UnicodeString& path);
    // Holds a copy of the given bytes; no file.
    void Assign(const void* data, int64_t size);
    // A buffer of the given size, all of it to be written by the caller.
    void Allocate(int64_t size);
    void Clear();

    int64_t Size() const { return size_; }
    // True when no file stands behind the bytes (Assign, Allocate, Clear).
    bool IsInMemory() const { return !file_.IsOpen(); }
    // The bytes from position on, read first where needed; the pointer stays
    // valid until the buffer is cleared or replaced. The range must lie inside
    // the buffer (std::out_of_range otherwise); a read failure raises EInOutError.
    const uint8_t* Bytes(int64_t position, int64_t length) const;
    uint8_t* WritableBytes(int64_t position, int64_t length);
    // After the caller itself gave the file another name (a save that kept
    // it as its backup), which moves its change time and nothing else: takes
    // that change time as the file's own, where nothing else changed.
    // Raises nothing: without a status, the one it had stays.
    void TakeOwnChangeTime();
    // Whether the file's time stamps might not show a change made to it
    // after it was opened (see ChangeStamps.h); false for bytes from memory.
    bool StampsMayMissChange() const { return mayMissChange_; }
    // Reads the whole file once, keeping nothing but a digest of its bytes,
    // which ReadThrough and ContentUnchanged then compare with. Raises as
    // Bytes (EFileChanged when it changed since it was opened).
    void TakeDigest();
    bool HasDigest() const { return digest_.has_value(); }
    // Reads the whole file again: true when its bytes still have the digest
    // taken (and its status is unchanged), false when they differ or no
    // digest was taken. Raises as Bytes, but for EFileChanged (false).
    bool ContentUnchanged() const;

    // One pass over the whole buffer in order, in windows of PassWindow
    // bytes (the last one shorter), for writing it out. For a file every
    // window is read afresh (and nothing kept): each chunk read earlier must
    // read as it did then, the whole must have the digest taken where one
    // was, and the file's status is checked after the last read; otherwise
    // EFileChanged is raised, perhaps after some windows were handed on.
    // Each window goes first to inspect, as the file holds it (last: it ends
    // where the buffer does), then to emit as the buffer holds it (the
    // chunks read earlier from memory, changed perhaps), in one or more
    // consecutive pieces. Bytes from memory go whole to both. An empty buffer
    // hands nothing on. Raises as Bytes, and whatever the callbacks raise.
    static constexpr int64_t PassWindow = 16 * ChunkSize;
    using TInspect = std::function<void(int64_t position, const uint8_t* bytes, int64_t size, bool last)>;
    using TEmit = std::function<void(int64_t position, const uint8_t* bytes, int64_t size)>;
    void ReadThrough(const TInspect& inspect, const TEmit& emit) const;

    // Hands the bytes from position to the end to visit in windows of at
    // most window bytes, each after the first starting overlap bytes before
    // the end of the one before, so that any run of up to overlap + 1 bytes
    // lies whole in some window. visit(position, bytes, size, last) sees one
    // window (last: it ends where the buffer does) and returns false to
    // stop. Chunks not yet read are read into a window of the scan's own and
    // not kept: a pass over a whole file costs one window's memory. Needs
    // 0 <= overlap < window
    // (std::invalid_argument otherwise); raises as Bytes.
    using TVisitor = std::function<bool(int64_t position, const uint8_t* bytes, int64_t size, bool last)>;
    void Scan(int64_t position, int64_t window, int64_t overlap, const TVisitor& visit) const;
    // Bytes read from the file so far.
    int64_t BytesRead() const { return bytesRead_; }
    // The file opened (empty when the bytes came from memory) and what it
    // was when opened.
    const UnicodeString& Path() const { return path_; }
    const TFileIdentity& Identity() const { return identity_; }

private:
    void CheckRange(int64_t position, int64_t length) const;
    void Load(int64_t position, int64_t length) const;
    bool IsRangeLoaded(int64_t position, int64_t length) const;
    void CopyOut(int64_t position, int64_t length, uint8_t* out) const;
    void ReadChunks(int64_t firstChunk, int64_t endChunk) const;
    void CheckUnchanged() const;
    // Raises EFileChanged naming what no longer matches.
    [[noreturn]] void RaiseChanged(const char* what) const;
    // The chunks read earlier within a window just read afresh (bytes from
    // position on) still have the digests they had.
    void CheckReadChunks(int64_t position, const uint8_t* bytes, int64_t size) const;
    // The window's bytes as the buffer holds them, in runs, to emit.
    void EmitAsHeld(int64_t position, const uint8_t* fresh, int64_t size, const TEmit& emit) const;
    // The digest of the file's bytes read afresh from start to end.
    uint64_t DigestOfFile() const;
    // Reads the whole file afresh, in order, in windows of PassWindow bytes
    // handed to visit (position, bytes, size), its status checked before
    // and after. Raises as Bytes.
    void ReadWindows(const std::function<void(int64_t, const uint8_t*, int64_t)>& visit) const;
    bool IsLoaded(int64_t chunk) const { return loaded_[static_cast<size_t>(chunk)] != 0; }

    // Memory from malloc, or for a large file a mapping that reserves no
    // memory up front, so that a file larger than the machine's memory can
    // still be edited.
    struct TRelease {
        TRelease() noexcept : Length(0), Mapped(false) {}
        TRelease(size_t length, bool mapped) noexcept : Length(length), Mapped(mapped) {}
        void operator()(uint8_t* data) const;
        size_t Length;
        bool Mapped;
    };
    using TData = std::unique_ptr<uint8_t, TRelease>;
    static TData Reserve(int64_t size);

    TData data_;
    int64_t size_ = 0;
    TPlainFile file_;
    UnicodeString path_;
    TFileIdentity identity_;
    // One flag per chunk; mutable like any cache: reading fills it in.
    mutable std::vector<uint8_t> loaded_;
    // For each chunk read from the file, the digest of its bytes as read.
    mutable std::vector<uint64_t> chunkDigests_;
    bool mayMissChange_ = false;
    std::optional<uint64_t> digest_;
    mutable int64_t bytesRead_ = 0;
};
