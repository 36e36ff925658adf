#include "pdf/SplicedFile.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "platform/FileStream.h"

namespace {

int64_t Growth(const TSplicedFile::TSplice& splice) {
    return static_cast<int64_t>(splice.Bytes.size()) - splice.OldLength;
}

}  // namespace

void TSplicedFile::Open(TLazyFileBuffer loaded) {
    Clear();
    Loaded = std::move(loaded);
}

void TSplicedFile::Assign(const void* data, int64_t size) {
    Clear();
    Loaded.Assign(data, size);
}

void TSplicedFile::Clear() {
    Splices.clear();
    Loaded.Clear();
    StartAt = 0;
}

void TSplicedFile::SetStart(int64_t start) {
    if (!Splices.empty() || start < 0 || start > Loaded.Size()) throw std::logic_error("no start there");
    StartAt = start;
}

int64_t TSplicedFile::EditedSize() const {
    int64_t size = LoadedSize();
    for (const TSplice& splice : Splices) size += Growth(splice);
    return size;
}

std::optional<int64_t> TSplicedFile::LoadedPosition(int64_t editedPosition) const {
    int64_t shift = 0;
    for (const TSplice& splice : Splices) {
        const int64_t start = splice.Position + shift;
        if (editedPosition < start) break;
        if (editedPosition < start + static_cast<int64_t>(splice.Bytes.size())) return std::nullopt;
        shift += Growth(splice);
    }
    return editedPosition - shift;
}

TSplicedFile::TBytes TSplicedFile::Window(int64_t position, int64_t size) const {
    if (Splices.empty() && position >= 0 && position < LoadedSize()) {
        // Reading, before any edit: the loaded bytes straight.
        const int64_t available = std::min(size, LoadedSize() - position);
        const uint8_t* bytes = LoadedBytes(position, available);
        TBytes window(bytes, bytes + available);
        window.resize(static_cast<size_t>(size), 0);
        return window;
    }
    TBytes window(static_cast<size_t>(size), 0);
    if (position < 0 || position >= EditedSize()) return window;
    // Each piece of the edited file copies the part of it inside the window.
    int64_t at = 0;
    const auto copy = [&](int64_t length, const auto& bytes) {
        const int64_t from = std::max(position, at);
        const int64_t to = std::min(position + size, at + length);
        if (from < to)
            std::memcpy(window.data() + (from - position), bytes(from - at, to - from), static_cast<size_t>(to - from));
        at += length;
    };
    ForEachPiece(
        [&](int64_t piece, int64_t length) {
            copy(length, [&](int64_t offset, int64_t count) { return LoadedBytes(piece + offset, count); });
        },
        [&](const std::string& inserted) {
            copy(static_cast<int64_t>(inserted.size()),
                 [&](int64_t offset, int64_t) { return reinterpret_cast<const uint8_t*>(inserted.data()) + offset; });
        });
    return window;
}

void TSplicedFile::AddSplice(int64_t editedPosition, int64_t oldLength, const std::string& bytes) {
    const TSplice splice{LoadedPosition(editedPosition).value(), oldLength, bytes};
    const auto at = std::upper_bound(Splices.begin(), Splices.end(), splice.Position,
                                     [](int64_t position, const TSplice& other) { return position < other.Position; });
    Splices.insert(at, splice);
}

void TSplicedFile::AddSplices(std::vector<TSplice> splices) {
    // A new splice's edited position counts the growth of the new ones
    // before it; without that, it is a position of the file with only the
    // splices already there, mapped by one walk over them.
    int64_t newGrowth = 0;
    int64_t shift = 0;
    size_t next = 0;
    for (TSplice& splice : splices) {
        const int64_t position = splice.Position - newGrowth;
        while (next < Splices.size() && Splices[next].Position + shift <= position) shift += Growth(Splices[next++]);
        newGrowth += Growth(splice);
        splice.Position = position - shift;
    }
    // Merged into new room: no buffer beside it, as an in-place merge takes.
    std::vector<TSplice> merged;
    merged.reserve(Splices.size() + splices.size());
    std::merge(std::make_move_iterator(Splices.begin()), std::make_move_iterator(Splices.end()),
               std::make_move_iterator(splices.begin()), std::make_move_iterator(splices.end()),
               std::back_inserter(merged), [](const TSplice& a, const TSplice& b) { return a.Position < b.Position; });
    Splices = std::move(merged);
}

bool TSplicedFile::ChangesAnything() const {
    return std::any_of(Splices.begin(), Splices.end(), [&](const TSplice& splice) {
        return static_cast<int64_t>(splice.Bytes.size()) != splice.OldLength ||
               std::memcmp(splice.Bytes.data(), LoadedBytes(splice.Position, splice.OldLength), splice.Bytes.size()) !=
                   0;
    });
}

TSplicedFile::TInPlaceWriter::TInPlaceWriter(TSplicedFile& file) : File(file) {
    Starts.reserve(File.Splices.size());
    GrowthThrough.reserve(File.Splices.size());
    int64_t growth = 0;
    for (const TSplice& splice : File.Splices) {
        Starts.push_back(splice.Position + growth);
        growth += Growth(splice);
        GrowthThrough.push_back(growth);
    }
}

// The writes come in no file order: each finds its place among the splices
// by a binary search, behind the last splice that starts at or before it.
uint8_t* TSplicedFile::TInPlaceWriter::Bytes(int64_t editedPosition, int64_t length) {
    const auto k = std::upper_bound(Starts.begin(), Starts.end(), editedPosition) - Starts.begin();
    const int64_t loaded = editedPosition - (k > 0 ? GrowthThrough[static_cast<size_t>(k - 1)] : 0);
    return File.Loaded.WritableBytes(File.StartAt + loaded, length);
}

void TSplicedFile::ForEachPiece(const std::function<void(int64_t position, int64_t length)>& loaded,
                                const std::function<void(const std::string& bytes)>& inserted) const {
    int64_t from = 0;
    for (const TSplice& splice : Splices) {
        if (splice.Position > from) loaded(from, splice.Position - from);
        if (!splice.Bytes.empty()) inserted(splice.Bytes);
        from = splice.Position + splice.OldLength;
    }
    if (LoadedSize() > from) loaded(from, LoadedSize() - from);
}

void TSplicedFile::Emit(const TInspect& inspect,
                        const std::function<void(const uint8_t* bytes, int64_t size)>& put) const {
    // The splice to come next, and whether its bytes went out already.
    size_t next = 0;
    bool inserted = false;
    // A run of loaded bytes from a loaded position on: put out but where a
    // splice replaces them, its bytes put out where it starts.
    const auto feed = [&](int64_t at, const uint8_t* bytes, int64_t size) {
        while (size > 0) {
            if (next < Splices.size() && Splices[next].Position <= at) {
                const TSplice& splice = Splices[next];
                if (!inserted)
                    put(reinterpret_cast<const uint8_t*>(splice.Bytes.data()),
                        static_cast<int64_t>(splice.Bytes.size()));
                inserted = true;
                const int64_t replacedEnd = splice.Position + splice.OldLength;
                const int64_t skipped = std::min(size, replacedEnd - at);
                if (skipped > 0) {
                    at += skipped;
                    bytes += skipped;
                    size -= skipped;
                }
                if (at >= replacedEnd) {
                    ++next;
                    inserted = false;
                }
                continue;
            }
            const int64_t run = next < Splices.size() ? std::min(size, Splices[next].Position - at) : size;
            put(bytes, run);
            at += run;
            bytes += run;
            size -= run;
        }
    };
    Loaded.ReadThrough(
        inspect ? inspect : [](int64_t, const uint8_t*, int64_t, bool) {},
        [&](int64_t position, const uint8_t* bytes, int64_t size) {
            if (position < StartAt) {
                const int64_t before = std::min(size, StartAt - position);
                put(bytes, before);
                position += before;
                bytes += before;
                size -= before;
            }
            feed(position - StartAt, bytes, size);
        });
    // Splices at the very end (or in an empty file).
    for (; next < Splices.size(); ++next, inserted = false)
        if (!inserted)
            put(reinterpret_cast<const uint8_t*>(Splices[next].Bytes.data()),
                static_cast<int64_t>(Splices[next].Bytes.size()));
}

void TSplicedFile::Rebuild(const TInspect& inspect) {
    TLazyFileBuffer edited;
    edited.Allocate(StartAt + EditedSize());
    int64_t at = 0;
    Emit(inspect, [&](const uint8_t* bytes, int64_t length) {
        std::memcpy(edited.WritableBytes(at, length), bytes, static_cast<size_t>(length));
        at += length;
    });
    Loaded = std::move(edited);
    Splices.clear();
}

void TSplicedFile::WriteTo(TFileStream& file, const TInspect& inspect) const {
    // Small pieces (rewritten numbers and the bytes between them) are
    // gathered and written together, not one call each; large ones go
    // straight from the window they stand in.
    constexpr int64_t kSmallPiece = TLazyFileBuffer::ChunkSize;
    // The disk writes what is written while the pass goes on, instead of
    // all of it at the final sync.
    constexpr int64_t kWriteBackPiece = 64 << 20;
    int64_t sinceWriteBack = 0;
    std::string gathered;
    const auto write = [&](const void* bytes, int64_t length) {
        file.Write(bytes, length);
        if ((sinceWriteBack += length) < kWriteBackPiece) return;
        file.File().StartWriteBack();
        sinceWriteBack = 0;
    };
    const auto flush = [&] {
        write(gathered.data(), static_cast<int64_t>(gathered.size()));
        gathered.clear();
    };
    Emit(inspect, [&](const uint8_t* bytes, int64_t length) {
        if (length >= kSmallPiece) {
            flush();
            write(bytes, length);
            return;
        }
        gathered.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
        if (static_cast<int64_t>(gathered.size()) >= 16 * kSmallPiece) flush();
    });
    flush();
}
