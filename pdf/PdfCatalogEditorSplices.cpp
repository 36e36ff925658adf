// The edited file as the loaded bytes plus splices: mapping positions,
// reading and writing the pieces, and carrying the splices out.

#include <algorithm>
#include <cstring>
#include <iterator>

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

void TPdfCatalogEditor::AddSplices(std::vector<TSplice> splices) {
    // A new splice's output position counts the growth of the new ones
    // before it; without that, it is a position of the file with only the
    // splices already there, mapped by one walk over them.
    int64_t newGrowth = 0;
    int64_t shift = 0;
    size_t next = 0;
    for (TSplice& splice : splices) {
        const int64_t position = splice.Position - newGrowth;
        while (next < Splices.size() && Splices[next].Position + shift <= position) {
            const TSplice& old = Splices[next++];
            shift += static_cast<int64_t>(old.Bytes.size()) - old.OldLength;
        }
        newGrowth += static_cast<int64_t>(splice.Bytes.size()) - splice.OldLength;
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

void TPdfCatalogEditor::ShiftPositions(int64_t anchor, int64_t delta) { ShiftPositions({{anchor, delta}}); }

void TPdfCatalogEditor::ShiftPositions(std::vector<TShift> shifts) {
    if (shifts.empty()) return;
    std::sort(shifts.begin(), shifts.end());
    // sums[k]: the moves of the first k anchors, those below a position.
    std::vector<int64_t> anchors(shifts.size());
    std::vector<int64_t> sums(shifts.size() + 1, 0);
    for (size_t k = 0; k < shifts.size(); ++k) {
        anchors[k] = shifts[k].first;
        sums[k + 1] = sums[k] + shifts[k].second;
    }
    const auto moved = [&](int64_t& position) {
        const auto below = std::lower_bound(anchors.begin(), anchors.end(), position) - anchors.begin();
        position += sums[static_cast<size_t>(below)];
    };
    for (TXrefEntry& other : Entries) {
        // A free entry's first field is the next free object, not a position.
        if (NamesPosition(other)) moved(other.Offset);
        if (other.Source == TXrefEntrySource::TableLine) moved(other.EntryPosition);
    }
    for (TPositionNumber& number : PositionNumbers) {
        if (number.NamesPosition) moved(number.Value);
        moved(number.Position);
    }
    for (TXrefStreamRecord& record : XrefStreams) {
        moved(record.DataPosition);
        // The offsets of rows in use, in the rows themselves; a stream with
        // no offset field holds none.
        if (record.Data.W[1] == 0) continue;
        const int64_t rows = record.Data.RowCount();
        for (int64_t row = 0; row < rows; ++row) {
            const TXrefStreamRow fields = record.Data.Row(row);
            if (fields.Type != 1) continue;
            int64_t offset = fields.Field2;
            moved(offset);
            if (offset == fields.Field2) continue;
            if (TXrefStream::BytesFor(offset) > record.Data.W[1] &&
                !WidenOffsetField(record, TXrefStream::BytesFor(offset))) {
                record.CannotWiden = true;
                continue;
            }
            record.Data.SetOffset(row, offset);
            record.Moved = true;
        }
    }
}

// Entry lines never lie inside a splice, so each is rewritten in the loaded
// bytes where it stands there (read already when the table was). The entries
// are in no file order: each finds its place among the splices by a binary
// search.
void TPdfCatalogEditor::WriteXrefOffsets() {
    // For each splice, its output position and the growth of those before it.
    std::vector<int64_t> starts;
    std::vector<int64_t> growthBefore;
    int64_t growth = 0;
    for (const TSplice& splice : Splices) {
        starts.push_back(splice.Position + growth);
        growthBefore.push_back(growth);
        growth += static_cast<int64_t>(splice.Bytes.size()) - splice.OldLength;
    }
    for (const TXrefEntry& entry : Entries) {
        if (entry.Source != TXrefEntrySource::TableLine) continue;  // a stream's row, encoded with its stream
        const auto k = std::upper_bound(starts.begin(), starts.end(), entry.EntryPosition) - starts.begin();
        int64_t input = entry.EntryPosition;
        if (k > 0) {
            const TSplice& splice = Splices[static_cast<size_t>(k - 1)];
            const int64_t spliceGrowth = static_cast<int64_t>(splice.Bytes.size()) - splice.OldLength;
            input -= growthBefore[static_cast<size_t>(k - 1)] + spliceGrowth;
        }
        FormatOffset(entry.Offset, Source.WritableBytes(input, 10));
    }
}
