/*
 * Implements the lazily read buffer. Open sizes the memory to the file and marks each chunk
 * unread, and Bytes and WritableBytes go through Load, which reads each run of missing chunks with
 * one ReadChunks call and records a digest of each chunk as read. Scan and CopyOut serve unread
 * chunks straight from the file without keeping them. ReadWindows rereads the whole file for
 * DigestOfFile and ReadThrough; ReadThrough compares each reread window with the recorded chunk
 * digests and emits loaded chunks from memory. Reads from the file are preceded by a status check
 * against the identity taken at Open.
 */
#include "platform/LazyFileBuffer.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "platform/ChangeStamps.h"
#include "platform/ContentDigest.h"
#include "platform/Exceptions.h"

// Under AddressSanitizer the bytes not yet read are poisoned, so that a
// reader running past what it asked for is caught instead of seeing garbage.
#if defined(__SANITIZE_ADDRESS__)
#define SANDREL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SANDREL_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef SANDREL_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
// Poisoned bytes make any access to them a sanitizer error until ReadChunks or the release
// unpoisons them; without the sanitizer both macros do nothing.
#define POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define POISON(address, size) ((void)(address), (void)(size))
#define UNPOISON(address, size) ((void)(address), (void)(size))
#endif

// Members start default-constructed, then take the other's state through move assignment, which
// leaves the other empty.
TLazyFileBuffer::TLazyFileBuffer(TLazyFileBuffer&& other) noexcept { *this = std::move(other); }

TLazyFileBuffer& TLazyFileBuffer::operator=(TLazyFileBuffer&& other) noexcept {
    if (this == &other) return *this;
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
    file_ = std::move(other.file_);
    path_ = std::move(other.path_);
    identity_ = other.identity_;
    loaded_ = std::exchange(other.loaded_, {});
    chunkDigests_ = std::exchange(other.chunkDigests_, {});
    bytesRead_ = std::exchange(other.bytesRead_, 0);
    mayMissChange_ = std::exchange(other.mayMissChange_, false);
    digest_ = std::exchange(other.digest_, std::nullopt);
    return *this;
}

void TLazyFileBuffer::Clear() {
    file_ = TPlainFile();
    path_ = UnicodeString();
    identity_ = {};
    data_.reset();
    size_ = 0;
    loaded_.clear();
    chunkDigests_.clear();
    bytesRead_ = 0;
    mayMissChange_ = false;
    digest_.reset();
}

TLazyFileBuffer::TData TLazyFileBuffer::Reserve(int64_t size) {
    // Files of 256 MiB or more get an anonymous mapping, smaller ones malloc.
    constexpr int64_t kMapFrom = 256 << 20;
    // One byte more than the size, so an empty file still gets a non-zero allocation: size 0 gives
    // length 1.
    const auto length = static_cast<size_t>(size) + 1;
    if (size < kMapFrom) {
        auto* data = static_cast<uint8_t*>(std::malloc(length));
        if (data == nullptr) throw std::bad_alloc();
        return TData(data, TRelease(length, false));
    }
    void* data = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (data == MAP_FAILED) throw std::bad_alloc();
    return TData(static_cast<uint8_t*>(data), TRelease(length, true));
}

void TLazyFileBuffer::TRelease::operator()(uint8_t* data) const {
    // Unpoisoned first, so the allocator may touch the block when freeing it.
    UNPOISON(data, Length);
    if (Mapped)
        munmap(data, Length);
    else
        std::free(data);
}

void TLazyFileBuffer::Open(const UnicodeString& path) {
    // Cleared before opening, so a failing OpenRegular leaves an empty buffer rather than the
    // previous file.
    Clear();
    struct stat info {};
    TPlainFile file = TPlainFile::OpenRegular(path, info);
    // Untouched pages of a large allocation are never given memory: only
    // the chunks read occupy any.
    data_ = Reserve(info.st_size);
    POISON(data_.get(), static_cast<size_t>(info.st_size));
    size_ = info.st_size;
    file_ = std::move(file);
    path_ = path;
    identity_ = TFileIdentity::Of(info);
    // Rounds up: a 150000-byte file with 65536-byte chunks has 3 chunks, the last one partial.
    loaded_.assign(static_cast<size_t>((size_ + ChunkSize - 1) / ChunkSize), 0);
    chunkDigests_.assign(loaded_.size(), 0);
    mayMissChange_ = ::StampsMayMissChange(file_, info);
}

void TLazyFileBuffer::Allocate(int64_t size) {
    Clear();
    if (size < 0) size = 0;
    data_ = Reserve(size);
    size_ = size;
    // Every chunk is marked read, so Load never reaches ReadChunks for memory that has no file
    // behind it.
    loaded_.assign(static_cast<size_t>((size_ + ChunkSize - 1) / ChunkSize), 1);
}

void TLazyFileBuffer::Assign(const void* data, int64_t size) {
    Allocate(size);
    if (size_ > 0) std::memcpy(data_.get(), data, static_cast<size_t>(size_));
}

void TLazyFileBuffer::CheckRange(int64_t position, int64_t length) const {
    // Written as length > size_ - position rather than position + length > size_, so huge values
    // cannot overflow the sum.
    if (position < 0 || length < 0 || position > size_ || length > size_ - position)
        throw std::out_of_range("byte range outside the buffer");
}

const uint8_t* TLazyFileBuffer::Bytes(int64_t position, int64_t length) const {
    CheckRange(position, length);
    Load(position, length);
    return data_.get() + position;
}

uint8_t* TLazyFileBuffer::WritableBytes(int64_t position, int64_t length) {
    CheckRange(position, length);
    Load(position, length);
    return data_.get() + position;
}

void TLazyFileBuffer::Load(int64_t position, int64_t length) const {
    // Without this, an empty range at a position inside a partial last chunk would read that
    // chunk: with size 100 and position 100, first is 0 and end is 1.
    if (length == 0) return;
    const int64_t first = position / ChunkSize;
    // The end is rounded up: position 65000 and length 1000 give first 0 and end 2, so chunks 0
    // and 1 are read.
    const int64_t end = (position + length + ChunkSize - 1) / ChunkSize;
    // Runs of chunks not yet read are read with one call each.
    for (int64_t chunk = first; chunk < end;) {
        if (IsLoaded(chunk)) {
            ++chunk;
            continue;
        }
        int64_t runEnd = chunk + 1;
        while (runEnd < end && !IsLoaded(runEnd)) ++runEnd;
        ReadChunks(chunk, runEnd);
        chunk = runEnd;
    }
}

void TLazyFileBuffer::Scan(int64_t position, int64_t window, int64_t overlap, const TVisitor& visit) const {
    // A position equal to the size is allowed; the loop then never runs and visit is not called.
    CheckRange(position, 0);
    if (overlap < 0 || window <= overlap) throw std::invalid_argument("scan window not larger than its overlap");
    std::vector<uint8_t> scratch;
    // Windows step by window - overlap: with window 100 and overlap 10 they start at 0, 90 and
    // 180.
    for (int64_t at = position; at < size_; at += window - overlap) {
        const int64_t length = std::min(window, size_ - at);
        const bool last = at + length == size_;
        // Bytes in memory are handed over where they stand, the others copied.
        const uint8_t* bytes = data_.get() + at;
        if (!IsRangeLoaded(at, length)) {
            scratch.resize(static_cast<size_t>(length));
            CopyOut(at, length, scratch.data());
            bytes = scratch.data();
        }
        // Stops after the window that reaches the end, even if visit asks for more.
        if (!visit(at, bytes, length, last) || last) return;
    }
}

bool TLazyFileBuffer::IsRangeLoaded(int64_t position, int64_t length) const {
    for (int64_t chunk = position / ChunkSize; chunk * ChunkSize < position + length; ++chunk)
        if (!IsLoaded(chunk)) return false;
    return true;
}

// The bytes as Bytes would give them, without reading any chunk into the buffer.
void TLazyFileBuffer::CopyOut(int64_t position, int64_t length, uint8_t* out) const {
    const int64_t end = position + length;
    for (int64_t at = position; at < end;) {
        const bool loaded = IsLoaded(at / ChunkSize);
        // Runs end on chunk boundaries or at end. The run grows while chunks share the same loaded
        // state, so a mix of loaded and unread chunks costs one memcpy or one read per run.
        int64_t runEnd = std::min((at / ChunkSize + 1) * ChunkSize, end);
        while (runEnd < end && IsLoaded(runEnd / ChunkSize) == loaded) runEnd = std::min(runEnd + ChunkSize, end);
        if (loaded) {
            std::memcpy(out + (at - position), data_.get() + at, static_cast<size_t>(runEnd - at));
        } else {
            CheckUnchanged();
            if (file_.ReadAt(out + (at - position), runEnd - at, at) < runEnd - at)
                RaiseInOutError("File became shorter while it was read", path_, EIO);
        }
        at = runEnd;
    }
}

void TLazyFileBuffer::ReadChunks(int64_t firstChunk, int64_t endChunk) const {
    // The status is checked before each read, so bytes from a changed file are never placed beside
    // bytes read earlier.
    CheckUnchanged();
    const int64_t begin = firstChunk * ChunkSize;
    // Clipped to the size, since the last chunk may be partial.
    const int64_t end = std::min(endChunk * ChunkSize, size_);
    UNPOISON(data_.get() + begin, static_cast<size_t>(end - begin));
    if (file_.ReadAt(data_.get() + begin, end - begin, begin) < end - begin)
        RaiseInOutError("File became shorter while it was read", path_, EIO);
    // Digests are taken from the bytes just read, before any caller can alter them through
    // WritableBytes. CheckReadChunks therefore compares the file with what was read, not with
    // edits.
    for (int64_t chunk = firstChunk; chunk < endChunk; ++chunk) {
        const int64_t from = chunk * ChunkSize;
        TContentDigest digest;
        digest.Add(data_.get() + from, static_cast<size_t>(std::min(ChunkSize, size_ - from)));
        chunkDigests_[static_cast<size_t>(chunk)] = digest.Value();
    }
    // Flags are set only after the read succeeds, so a failed read leaves these chunks unread and
    // they are tried again later.
    std::fill(loaded_.begin() + firstChunk, loaded_.begin() + endChunk, uint8_t{1});
    bytesRead_ += end - begin;
}

void TLazyFileBuffer::CheckUnchanged() const {
    if (!file_.IsOpen()) throw EInOutError(u"No file to read \"" + path_.Shown() + u"\"");
    // Any difference in the identity taken at Open (size or time stamps) raises EFileChanged.
    if (!TFileIdentity::Of(file_.Status()).UnchangedSince(identity_)) RaiseChanged("its size or time stamps");
}

void TLazyFileBuffer::RaiseChanged(const char* what) const {
    throw EFileChanged(u"File changed while it was being edited (" + UnicodeString::FromUtf8(what) + u") \"" +
                           path_.Shown() + u"\": " + UnicodeString::FromUtf8(std::strerror(ESTALE)),
                       ESTALE);
}

void TLazyFileBuffer::TakeOwnChangeTime() {
    if (!file_.IsOpen()) return;
    try {
        const TFileIdentity now = TFileIdentity::Of(file_.Status());
        // Only a status that differs in change time alone is adopted; any other difference keeps
        // the old identity, so the next check still reports the change.
        if (now.SameButChangeTime(identity_)) identity_ = now;
    } catch (const EInOutError&) {
        // The status as it was: a later read takes the file as changed.
    }
}

void TLazyFileBuffer::TakeDigest() { digest_ = DigestOfFile(); }

bool TLazyFileBuffer::ContentUnchanged() const {
    // Without a digest there is nothing to compare with, so the answer is false.
    if (!digest_) return false;
    try {
        return DigestOfFile() == *digest_;
    } catch (const EFileChanged&) {
        return false;
    }
}

uint64_t TLazyFileBuffer::DigestOfFile() const {
    TContentDigest digest;
    ReadWindows([&](int64_t, const uint8_t* bytes, int64_t size) { digest.Add(bytes, static_cast<size_t>(size)); });
    return digest.Value();
}

void TLazyFileBuffer::ReadWindows(const std::function<void(int64_t, const uint8_t*, int64_t)>& visit) const {
    CheckUnchanged();
    // Sized to at most one window; for an empty file the vector is empty and the loop never runs.
    std::vector<uint8_t> window(static_cast<size_t>(std::min(PassWindow, size_)));
    for (int64_t at = 0; at < size_; at += PassWindow) {
        const int64_t length = std::min(PassWindow, size_ - at);
        if (file_.ReadAt(window.data(), length, at) < length)
            RaiseInOutError("File became shorter while it was read", path_, EIO);
        visit(at, window.data(), length);
    }
    // Checked again after the last read, so a change made during the pass is still caught.
    CheckUnchanged();
}

void TLazyFileBuffer::ReadThrough(const TInspect& inspect, const TEmit& emit) const {
    if (size_ == 0) return;
    // With no file open there is nothing to reread, so inspect sees the whole buffer as the last
    // window.
    if (!file_.IsOpen()) {
        // Bytes from memory: what is held is all there is.
        inspect(0, data_.get(), size_, true);
        emit(0, data_.get(), size_);
        return;
    }
    TContentDigest digest;
    ReadWindows([&](int64_t at, const uint8_t* bytes, int64_t length) {
        // Checked before inspect and emit see the window, so a window that differs from earlier
        // reads is never handed on. Earlier windows may already have been.
        CheckReadChunks(at, bytes, length);
        if (digest_) digest.Add(bytes, static_cast<size_t>(length));
        inspect(at, bytes, length, at + length == size_);
        EmitAsHeld(at, bytes, length, emit);
    });
    // The whole-file digest can only be compared once every window has passed.
    if (digest_ && digest.Value() != *digest_) RaiseChanged("its bytes differ from those loaded");
}

void TLazyFileBuffer::CheckReadChunks(int64_t position, const uint8_t* bytes, int64_t size) const {
    for (int64_t chunk = position / ChunkSize; chunk * ChunkSize < position + size; ++chunk) {
        if (!IsLoaded(chunk)) continue;
        const int64_t from = chunk * ChunkSize;
        TContentDigest digest;
        // PassWindow is a multiple of ChunkSize and windows start at multiples of it, so each
        // chunk lies whole inside one window and from - position is never negative.
        digest.Add(bytes + (from - position), static_cast<size_t>(std::min(ChunkSize, size_ - from)));
        if (digest.Value() != chunkDigests_[static_cast<size_t>(chunk)]) RaiseChanged("bytes it had read differ");
    }
}

void TLazyFileBuffer::EmitAsHeld(int64_t position, const uint8_t* fresh, int64_t size, const TEmit& emit) const {
    const int64_t end = position + size;
    for (int64_t at = position; at < end;) {
        const bool loaded = IsLoaded(at / ChunkSize);
        int64_t runEnd = std::min((at / ChunkSize + 1) * ChunkSize, end);
        while (runEnd < end && IsLoaded(runEnd / ChunkSize) == loaded) runEnd = std::min(runEnd + ChunkSize, end);
        // Loaded chunks come from memory, which may hold edits; unread ones come from the fresh
        // bytes. A window with chunk 0 loaded and chunk 1 not gives two emit calls.
        emit(at, loaded ? data_.get() + at : fresh + (at - position), runEnd - at);
        at = runEnd;
    }
}
