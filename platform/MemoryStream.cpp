#include "platform/MemoryStream.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/PlainFile.h"

TMemoryStream::~TMemoryStream() { std::free(data_); }

void TMemoryStream::Reserve(int64_t capacity) {
    if (capacity <= capacity_) return;
    auto* grown = static_cast<uint8_t*>(std::realloc(data_, static_cast<size_t>(capacity)));
    if (!grown) throw std::bad_alloc();
    data_ = grown;
    capacity_ = capacity;
    AdviseHugePages();
}

// A whole file in memory is touched page by page on its first load or copy;
// huge pages make those first touches hundreds of times fewer. The advice
// covers the buffer's whole mapping, so that the mapping stays one piece and
// can still grow in place. Only advice: where refused, nothing changes.
void TMemoryStream::AdviseHugePages() {
    constexpr uintptr_t kPage = 4096;
    constexpr int64_t kHugePage = 2 * 1024 * 1024;
    if (capacity_ < 4 * kHugePage) return;
    const auto begin = reinterpret_cast<uintptr_t>(data_) & ~(kPage - 1);
    const auto end =
        (reinterpret_cast<uintptr_t>(data_) + static_cast<uintptr_t>(capacity_) + kPage - 1) & ~(kPage - 1);
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void TMemoryStream::SetSize(int64_t size) {
    if (size < 0) size = 0;
    Reserve(size);
    size_ = size;
    position_ = std::min(position_, size_);
}

void TMemoryStream::Clear() {
    std::free(data_);
    data_ = nullptr;
    size_ = capacity_ = position_ = 0;
}

void TMemoryStream::LoadFromFile(const UnicodeString& path) {
    struct stat info {};
    TPlainFile file = TPlainFile::OpenRegular(path, info);
    SetSize(0);
    // One byte more than the file, so that reading up to the end needs no
    // growth; a file that grew meanwhile is read to its new end.
    Reserve(info.st_size + 1);
    int64_t filled = 0;
    for (;;) {
        const int64_t got = file.Read(data_ + filled, capacity_ - filled);
        filled += got;
        if (filled < capacity_) break;
        Reserve(capacity_ * 2);
    }
    size_ = filled;
    position_ = 0;
}

void TMemoryStream::SaveToFile(const UnicodeString& path) const {
    TFileStream file(path, fmCreate);
    file.Write(data_, size_);
    file.Close();
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    if (count <= 0 || position_ < 0 || position_ >= size_) return 0;
    const int64_t n = std::min(count, size_ - position_);
    std::memcpy(buffer, data_ + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0 || position_ < 0) return 0;
    const int64_t end = position_ + count;
    if (end > capacity_) Reserve(std::max(end, capacity_ + capacity_ / 2));
    if (position_ > size_) std::memset(data_ + size_, 0, static_cast<size_t>(position_ - size_));
    std::memcpy(data_ + position_, buffer, static_cast<size_t>(count));
    position_ = end;
    size_ = std::max(size_, end);
    return count;
}

int64_t TMemoryStream::CopyFrom(TMemoryStream& source, int64_t count, int64_t bufferSize) {
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    if (count < 0 || source.Position() < 0 || source.Size() - source.Position() < count)
        throw EInOutError(u"Stream read error");
    // Both sides are memory: the chunk size only bounds each copy step.
    const int64_t chunk = bufferSize > 0 ? bufferSize : count;
    if (position_ + count > capacity_) Reserve(std::max(position_ + count, capacity_ + capacity_ / 2));
    int64_t left = count;
    while (left > 0) {
        const int64_t n = std::min(left, chunk);
        Write(source.Memory() + source.Position(), n);
        source.SetPosition(source.Position() + n);
        left -= n;
    }
    return count;
}
