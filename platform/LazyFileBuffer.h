#pragma once
// A file's bytes, read on first use: the buffer has the file's size, but a
// chunk is read from the file only when a caller asks for bytes inside it,
// so pages never asked for cost neither reading nor memory. Saving writes the
// chunks read (and perhaps changed) from memory and copies the others from
// file to file inside the kernel. The file is kept open; any sign that it
// changed since it was opened (identity, size, modification time) makes
// every later read or copy raise EInOutError rather than mix two versions.
// Bytes put in from memory count as read throughout.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/PlainFile.h"
#include "platform/UnicodeString.h"

class TFileStream;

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
    // The bytes from position on, read first where needed; the pointer stays
    // valid until the buffer is cleared or replaced. The range must lie inside
    // the buffer (std::out_of_range otherwise); a read failure raises EInOutError.
    const uint8_t* Bytes(int64_t position, int64_t length) const;
    uint8_t* WritableBytes(int64_t position, int64_t length);
    // Hands the bytes from position to the end to visit in windows of at
    // most window bytes, each after the first starting overlap bytes before
    // the end of the one before, so that any run of up to overlap + 1 bytes
    // lies whole in some window. visit(position, bytes, size, last) sees one
    // window (last: it ends where the buffer does) and returns false to
    // stop. Chunks not yet read are read into a window of the scan's own and
    // not kept: a pass over a whole file costs one window's memory, and
    // saving still copies them file to file. Needs 0 <= overlap < window
    // (std::invalid_argument otherwise); raises as Bytes.
    using TVisitor = std::function<bool(int64_t position, const uint8_t* bytes, int64_t size, bool last)>;
    void Scan(int64_t position, int64_t window, int64_t overlap, const TVisitor& visit) const;
    // Writes the range to the file: chunks read from memory, the rest copied
    // from the source file.
    void WriteTo(TFileStream& file, int64_t position, int64_t length) const;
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
    void CopyFromFile(TFileStream& file, int64_t position, int64_t length) const;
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
    mutable int64_t bytesRead_ = 0;
};
