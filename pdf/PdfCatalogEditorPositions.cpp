// Keeping positions right as the edit moves bytes: the entries, position
// numbers and stream rows that name them, and the table lines rewritten in
// place.

#include <algorithm>

#include "pdf/PdfCatalogEditor.h"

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
    // A position that something names: whether it moves is asked only of
    // an edit that keeps every object in place.
    const bool watch = LengthRule == TLength::KeepPlaces;
    const auto movedNamed = [&](int64_t& position) {
        const int64_t before = position;
        moved(position);
        if (watch && position != before) PositionsMoved = true;
    };
    for (TXrefEntry& other : Index.Entries) {
        // A free entry's first field is the next free object, not a position.
        if (TXrefIndex::NamesPosition(other)) movedNamed(other.Offset);
        if (other.Source == TXrefEntrySource::TableLine) moved(other.EntryPosition);
    }
    for (TPositionNumber& number : Index.Numbers) {
        if (number.NamesPosition) movedNamed(number.Value);
        moved(number.Position);
    }
    for (TXrefStreamRecord& record : Index.Streams) {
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
            PositionsMoved = true;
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
// bytes where it stands there (read already when the table was).
void TPdfCatalogEditor::WriteXrefOffsets() {
    TSplicedFile::TInPlaceWriter writer = File.InPlaceWriter();
    for (const TXrefEntry& entry : Index.Entries) {
        if (entry.Source != TXrefEntrySource::TableLine) continue;  // a stream's row, encoded with its stream
        FormatOffset(entry.Offset, writer.Bytes(entry.EntryPosition, 10));
    }
}
