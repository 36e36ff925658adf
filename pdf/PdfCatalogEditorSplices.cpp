// The edited file as the loaded bytes plus splices: mapping positions,
// reading and writing the pieces, and carrying the splices out.

#include <algorithm>
#include <cstring>

#include "pdf/PdfCatalogEditor.h"

int64_t TPdfCatalogEditor::OutputSize() const {
    int64_t size = Source.Size();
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

void TPdfCatalogEditor::ForEachPiece(const std::function<void(int64_t position, int64_t length)>& loaded,
                                     const std::function<void(const std::string& bytes)>& inserted) const {
    int64_t from = 0;
    for (const TSplice& splice : Splices) {
        if (splice.Position > from) loaded(from, splice.Position - from);
        if (!splice.Bytes.empty()) inserted(splice.Bytes);
        from = splice.Position + splice.OldLength;
    }
    if (Source.Size() > from) loaded(from, Source.Size() - from);
}

void TPdfCatalogEditor::AddSplice(int64_t outputPosition, int64_t oldLength, const std::string& bytes) {
    const TSplice splice{InputPosition(outputPosition), oldLength, bytes};
    const auto at = std::upper_bound(Splices.begin(), Splices.end(), splice.Position,
                                     [](int64_t position, const TSplice& other) { return position < other.Position; });
    Splices.insert(at, splice);
}

void TPdfCatalogEditor::Materialize() {
    if (Splices.empty()) return;
    TLazyFileBuffer edited;
    edited.Allocate(OutputSize());
    int64_t at = 0;
    const auto put = [&](const void* bytes, int64_t length) {
        std::memcpy(edited.WritableBytes(at, length), bytes, static_cast<size_t>(length));
        at += length;
    };
    ForEachPiece([&](int64_t position, int64_t length) { put(Source.Bytes(position, length), length); },
                 [&](const std::string& bytes) { put(bytes.data(), static_cast<int64_t>(bytes.size())); });
    Source = std::move(edited);
    Splices.clear();
}

const TMemoryStream& TPdfCatalogEditor::GetStream() {
    Materialize();
    EditedCopy.Clear();
    if (Source.Size() > 0) EditedCopy.Write(Source.Bytes(0, Source.Size()), Source.Size());
    EditedCopy.SetPosition(0);
    return EditedCopy;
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
// bytes where it stands there (read already when the table was).
void TPdfCatalogEditor::WriteXrefOffsets() {
    for (const TXrefEntry& entry : Entries) {
        if (entry.EntryPosition < 0) continue;  // a stream's row, encoded with its stream
        FormatOffset(entry.Offset, Source.WritableBytes(InputPosition(entry.EntryPosition), 10));
    }
}
