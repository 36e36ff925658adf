// The edited file as the loaded bytes plus splices: mapping positions,
// reading and writing the pieces, and carrying the splices out.

#include <algorithm>
#include <cstring>

#include "pdf/PdfCatalogEditor.h"

int64_t TPdfCatalogEditor::OutputSize() const {
    int64_t size = Stream->Size();
    for (const TSplice& splice : Splices) size += static_cast<int64_t>(splice.Bytes.size()) - splice.OldLength;
    return size;
}

// The loaded file's position of an edited file's position; -1 inside a splice.
int64_t TPdfCatalogEditor::InputPosition(int64_t outputPosition) const {
    int64_t shift = 0;
    for (const TSplice& splice : Splices) {
        const int64_t start = splice.Position + shift;
        if (outputPosition < start) break;
        if (outputPosition < start + static_cast<int64_t>(splice.Bytes.size())) return -1;
        shift += static_cast<int64_t>(splice.Bytes.size()) - splice.OldLength;
    }
    return outputPosition - shift;
}

void TPdfCatalogEditor::ForEachPiece(const std::function<void(const uint8_t*, int64_t)>& sink) const {
    const uint8_t* data = Stream->Memory();
    int64_t from = 0;
    for (const TSplice& splice : Splices) {
        if (splice.Position > from) sink(data + from, splice.Position - from);
        if (!splice.Bytes.empty())
            sink(reinterpret_cast<const uint8_t*>(splice.Bytes.data()), static_cast<int64_t>(splice.Bytes.size()));
        from = splice.Position + splice.OldLength;
    }
    if (Stream->Size() > from) sink(data + from, Stream->Size() - from);
}

void TPdfCatalogEditor::AddSplice(int64_t outputPosition, int32_t oldLength, const std::string& bytes) {
    const TSplice splice{InputPosition(outputPosition), oldLength, bytes};
    const auto at = std::upper_bound(Splices.begin(), Splices.end(), splice.Position,
                                     [](int64_t position, const TSplice& other) { return position < other.Position; });
    Splices.insert(at, splice);
}

void TPdfCatalogEditor::Materialize() {
    if (Splices.empty()) return;
    auto edited = std::make_unique<TMemoryStream>();
    edited->SetSize(OutputSize());
    int64_t at = 0;
    ForEachPiece([&](const uint8_t* piece, int64_t length) {
        std::memcpy(edited->Memory() + at, piece, static_cast<size_t>(length));
        at += length;
    });
    Stream = std::move(edited);
    Splices.clear();
}

const TMemoryStream& TPdfCatalogEditor::GetStream() {
    Materialize();
    return *Stream;
}

void TPdfCatalogEditor::ShiftPositions(int64_t anchor, int64_t delta) {
    for (TXrefEntry& other : Entries) {
        // A free entry's first field is the next free object, not a position.
        if (NamesPosition(other) && other.Offset > anchor) other.Offset += delta;
        if (other.EntryPosition > anchor) other.EntryPosition += delta;
    }
    for (TPositionNumber& number : PositionNumbers) {
        if (number.NamesPosition && number.Value > anchor) number.Value += delta;
        if (number.Position > anchor) number.Position += delta;
    }
    for (TXrefStreamRecord& record : XrefStreams)
        if (record.DataPosition > anchor) record.DataPosition += delta;
}

// Entry lines never lie inside a splice, so each is rewritten in the loaded
// bytes where it stands there.
void TPdfCatalogEditor::WriteXrefOffsets() {
    for (const TXrefEntry& entry : Entries) {
        if (entry.EntryPosition < 0) continue;  // a stream's row, encoded with its stream
        TXrefEntry loaded = entry;
        loaded.EntryPosition = InputPosition(entry.EntryPosition);
        WriteXrefOffset(*Stream, loaded);
    }
}
