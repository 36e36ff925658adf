// Keeping positions right as the edit moves bytes: the entries, position
// numbers and stream rows that name them, the cross-reference streams
// encoded again with the shifted offsets (so that the file needs no
// reconstruction by any reader), and the table lines rewritten in place.

#include "pdf/PositionBook.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

#include "pdf/PdfDecimal.h"
#include "pdf/PdfLimits.h"
#include "pdf/XrefStream.h"

namespace {

// Rounds in which a cross-reference stream's encoded length may move either
// way before it is held from shrinking (see EncodeXrefStreams).
constexpr int kFreeRounds = 4;
// Ten-digit entry fields hold offsets below this.
constexpr int64_t kOffsetLimit = 10'000'000'000;
// The most digits a position number can gain while the others grow.
constexpr int64_t kNumberGrowth = 20;

bool Overlaps(int64_t begin, int64_t end, int64_t otherBegin, int64_t otherEnd) {
    return begin < otherEnd && otherBegin < end;
}

}  // namespace

void TPositionBook::Begin(bool watchNamed) {
    Watch = watchNamed;
    Moved = false;
}

void TPositionBook::Replace(int64_t anchor, int64_t position, int64_t oldLength, const std::string& text) {
    Shift(anchor, static_cast<int64_t>(text.size()) - oldLength);
    File.AddSplice(position, oldLength, text);
}

void TPositionBook::Shift(std::vector<TShift> shifts) {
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
    const bool watch = Watch;
    const auto movedNamed = [&](int64_t& position) {
        const int64_t before = position;
        moved(position);
        if (watch && position != before) Moved = true;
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
            Moved = true;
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
void TPositionBook::WriteTableOffsets() {
    TSplicedFile::TInPlaceWriter writer = File.InPlaceWriter();
    for (const TXrefEntry& entry : Index.Entries) {
        if (entry.Source != TXrefEntrySource::TableLine) continue;  // a stream's row, encoded with its stream
        FormatOffset(entry.Offset, writer.Bytes(entry.EntryPosition, 10));
    }
}

// Encodes every stream whose offsets moved with the current offsets; true
// when a length or a width differs from the last round, which moves bytes
// again. A stream whose offsets all stay keeps its bytes. Streams go
// in file order, each with the moves of the streams before it counted in:
// an update's stream lists objects before it, so one round settles a chain
// of any length (taken newest first, each stream would move all the newer
// ones once more, a round per stream). With holdLength a stream's bytes no
// longer shrink: a stream that lists the objects behind it (the first-page
// stream of a linearized file) can flip between two encoded lengths, each
// giving the offsets that encode to the other; a shorter encoding then takes
// leading zeros in its /Length instead, which keeps every later byte where
// it was.
TPdfResult<bool> TPositionBook::EncodeXrefStreams(bool holdLength) {
    bool changed = false;
    std::vector<size_t> order(Index.Streams.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return Index.Streams[a].DataPosition < Index.Streams[b].DataPosition; });
    std::vector<TShift> shifts;
    // The moves of this round so far: anchors ascending, sums of the moves below each.
    std::vector<int64_t> anchors;
    std::vector<int64_t> sums = {0};
    const auto current = [&](int64_t offset) {
        return offset +
               sums[static_cast<size_t>(std::lower_bound(anchors.begin(), anchors.end(), offset) - anchors.begin())];
    };
    // A move of this round: the streams after it see it at once, everything
    // else at the round's end. Moves come mostly in file order (appended);
    // an indirect /Length padded with zeros may stand anywhere.
    const auto move = [&](int64_t anchor, int64_t delta) {
        shifts.push_back({anchor, delta});
        const auto at = static_cast<size_t>(std::upper_bound(anchors.begin(), anchors.end(), anchor) - anchors.begin());
        anchors.insert(anchors.begin() + static_cast<std::ptrdiff_t>(at), anchor);
        sums.insert(sums.begin() + static_cast<std::ptrdiff_t>(at) + 1, sums[at]);
        for (size_t k = at + 1; k < sums.size(); ++k) sums[k] += delta;
    };
    // The streams encoded in this round: index, the moves counted in, and
    // the highest offset of their rows in use (-1 when none).
    struct TEncoded {
        size_t Index;
        size_t MovesBefore;
        int64_t Highest;
    };
    std::vector<TEncoded> encoded;
    for (const size_t index : order) {
        TXrefStreamRecord& record = Index.Streams[index];
        const auto cannotWiden = [&] {
            return TPdfRefusal::At(TPdfRefusalKind::UnsupportedXref,
                                   {"cross-reference stream with data", std::nullopt, record.DataPosition},
                                   "its offset field cannot be widened");
        };
        if (record.CannotWiden) return cannotWiden();
        // The rows hold the offsets the round started from; the streams of
        // this round before this one may move some of them further.
        int needed = record.Data.W[1];
        bool adjusted = false;
        int64_t highest = -1;
        const int64_t rows = record.Data.RowCount();
        for (int64_t row = 0; row < rows && record.Data.W[1] > 0; ++row) {
            const TXrefStreamRow fields = record.Data.Row(row);
            if (fields.Type != 1) continue;
            highest = std::max(highest, fields.Field2);
            if (current(fields.Field2) == fields.Field2) continue;
            adjusted = true;
            needed = std::max(needed, TXrefStream::BytesFor(current(fields.Field2)));
        }
        if (!record.Moved && !adjusted) continue;
        if (needed > record.Data.W[1]) {
            if (!WidenOffsetField(record, needed)) return cannotWiden();
            changed = true;
        }
        // Encoded with those moves, while the rows keep the round's start:
        // the moves reach them with everything else at the round's end.
        TXrefStream adjustedData;
        if (adjusted) {
            adjustedData = record.Data;
            for (int64_t row = 0; row < rows; ++row) {
                const TXrefStreamRow fields = record.Data.Row(row);
                if (fields.Type == 1) adjustedData.SetOffset(row, current(fields.Field2));
            }
        }
        record.Encoded = adjusted ? adjustedData.Encode() : record.Data.Encode();
        record.Reencoded = true;
        record.Moved = false;
        encoded.push_back({index, shifts.size(), highest});
        const auto length = static_cast<int64_t>(record.Encoded.size());
        if (length != record.DataLength) {
            if (holdLength && length < record.DataLength) {
                TPositionNumber& digits = Index.Numbers[record.LengthNumber];
                const auto zeros = static_cast<int32_t>(record.DataLength - length);
                move(digits.Position, zeros);
                digits.Width += zeros;
            }
            move(record.DataPosition, length - record.DataLength);
            record.DataLength = length;
            Index.Numbers[record.LengthNumber].Value = length;
            changed = true;
        }
    }
    // A stream encoded in this round already holds the offsets that the
    // round's moves give its rows, unless a move made after its encoding
    // lies below one of them: only such a stream is encoded again (each
    // move marks the rows it reaches as moved).
    std::vector<size_t> settled;
    std::vector<int64_t> lowestAnchorFrom(shifts.size() + 1, std::numeric_limits<int64_t>::max());
    for (size_t k = shifts.size(); k-- > 0;)
        lowestAnchorFrom[k] =
            shifts[k].second == 0 ? lowestAnchorFrom[k + 1] : std::min(lowestAnchorFrom[k + 1], shifts[k].first);
    for (const TEncoded& stream : encoded)
        if (lowestAnchorFrom[stream.MovesBefore] >= stream.Highest) settled.push_back(stream.Index);
    // All at once, in the positions the round started from.
    Shift(std::move(shifts));
    for (const size_t index : settled) Index.Streams[index].Moved = false;
    return changed;
}

bool TPositionBook::WidenOffsetField(TXrefStreamRecord& record, int bytes) {
    if (record.WidthNumber == SIZE_MAX || (record.Data.UsesPredictor() && record.ColumnsNumber == SIZE_MAX) ||
        !record.Data.WidenOffsets(bytes))
        return false;
    Index.Numbers[record.WidthNumber].Value = bytes;
    if (record.ColumnsNumber != SIZE_MAX) Index.Numbers[record.ColumnsNumber].Value = record.Data.GetColumns();
    record.Moved = true;
    return true;
}

// The splices in place are only the replaced dictionaries, a few, so that
// finding the number's loaded position is a short walk.
bool TPositionBook::KeepsLoadedDigits(const TPositionNumber& number, int64_t position) const {
    if (number.Width != number.OldWidth) return false;
    const std::optional<int64_t> loaded = File.LoadedPosition(position);
    if (!loaded || *loaded + number.Width > File.LoadedSize()) return false;
    const auto* digits = reinterpret_cast<const char*>(File.LoadedBytes(*loaded, number.Width));
    const std::optional<TPdfDecimal> value =
        ReadWholeDecimal(std::string_view(digits, static_cast<size_t>(number.Width)), PdfLimits::LargestPosition);
    return value && !value->TooLarge && value->Value == number.Value;
}

// Brings every stream and every number in line with the moved bytes. Each
// change may move bytes again, so rounds run until nothing changes; then
// the rewrites become splices, in file order so that each one's position
// counts those before it.
TPdfRefusal TPositionBook::Settle(bool holdLengths) {
    bool settled = false;
    for (int round = 0; round < 32 && !settled; ++round) {
        // A linearized file made again with one blank more must change its
        // length, and one whose objects keep their places must keep it: no
        // stream may then shrink.
        const TPdfResult<bool> encoded = EncodeXrefStreams(round >= kFreeRounds || holdLengths);
        if (!encoded) return encoded.Refusal();
        bool changed = *encoded;
        std::vector<TShift> shifts;
        for (TPositionNumber& number : Index.Numbers) {
            const auto needed = static_cast<int32_t>(std::to_string(number.Value).size());
            if (needed <= number.Width) continue;
            shifts.push_back({number.Position, needed - number.Width});
            number.Width = needed;
            changed = true;
        }
        Shift(std::move(shifts));
        settled = !changed;
    }
    if (!settled) return {TPdfRefusalKind::UnsupportedXref, "position numbers do not settle"};

    // Sorted by position first, so that the splices are made in order.
    std::vector<std::pair<int64_t, size_t>> order;  // position, number or (past the numbers) stream
    order.reserve(Index.Numbers.size() + Index.Streams.size());
    for (size_t i = 0; i < Index.Numbers.size(); ++i) order.emplace_back(Index.Numbers[i].Position, i);
    for (size_t i = 0; i < Index.Streams.size(); ++i)
        if (Index.Streams[i].Reencoded) order.emplace_back(Index.Streams[i].DataPosition, Index.Numbers.size() + i);
    std::sort(order.begin(), order.end());
    std::vector<TSplicedFile::TSplice> rewrites;
    rewrites.reserve(order.size());
    // What the rewrites so far add: a position less that is one of the file
    // with only the splices in place.
    int64_t growth = 0;
    for (const auto& [position, i] : order) {
        if (i >= Index.Numbers.size()) {
            TXrefStreamRecord& record = Index.Streams[i - Index.Numbers.size()];
            growth += static_cast<int64_t>(record.Encoded.size()) - record.OldDataLength;
            rewrites.push_back({position, record.OldDataLength, std::move(record.Encoded)});
            continue;
        }
        const TPositionNumber& number = Index.Numbers[i];
        // A number whose digits stay as loaded needs no splice (of a chain of
        // many updates, most field widths and many lengths).
        if (number.Width == number.OldWidth && KeepsLoadedDigits(number, position - growth)) continue;
        growth += number.Width - number.OldWidth;
        std::string digits = std::to_string(number.Value);
        digits.insert(0, static_cast<size_t>(number.Width) - digits.size(), '0');
        rewrites.push_back({position, number.OldWidth, std::move(digits)});
    }
    File.AddSplices(std::move(rewrites));
    return {};
}

// Nothing that the edit rewrites may lie inside a dictionary it replaces,
// and no object may start inside one.
bool TPositionBook::RegionIsUntouched(int64_t begin, int64_t end) const {
    const std::optional<std::pair<int64_t, int64_t>>& trailer = Index.SearchedTrailer;
    if (trailer && Overlaps(trailer->first, trailer->second, begin, end)) return false;
    for (const TXrefEntry& entry : Index.Entries) {
        const bool line = entry.Source == TXrefEntrySource::TableLine;
        if (line && Overlaps(entry.EntryPosition, entry.EntryPosition + 20, begin, end)) return false;
        if (TXrefIndex::NamesPosition(entry) && entry.Offset > begin && entry.Offset < end) return false;
    }
    for (const TPositionNumber& number : Index.Numbers) {
        if (Overlaps(number.Position, number.Position + number.Width, begin, end)) return false;
        if (number.NamesPosition && number.Value > begin && number.Value < end) return false;
    }
    for (const TXrefStreamRecord& record : Index.Streams) {
        if (Overlaps(record.DataPosition, record.DataPosition + record.DataLength, begin, end)) return false;
        for (int64_t row = 0; row < record.Data.RowCount(); ++row) {
            const TXrefStreamRow fields = record.Data.Row(row);
            if (fields.Type == 1 && fields.Field2 > begin && fields.Field2 < end) return false;
        }
    }
    return true;
}

bool TPositionBook::OffsetsStayInRange(int64_t growth) const {
    const int64_t reserve = growth + kNumberGrowth * static_cast<int64_t>(Index.Numbers.size() + 1);
    if (File.LoadedSize() + reserve >= kOffsetLimit) return false;
    return std::none_of(Index.Entries.begin(), Index.Entries.end(), [&](const TXrefEntry& entry) {
        return entry.Source == TXrefEntrySource::TableLine && entry.Kind != TXrefEntryKind::Free &&
               entry.Offset + reserve >= kOffsetLimit;
    });
}

void TPositionBook::WriteXrefOffset(TMemoryStream& stream, const TXrefEntry& entry) {
    uint8_t digits[10];
    FormatOffset(entry.Offset, digits);
    stream.SetPosition(entry.EntryPosition);
    stream.Write(digits, 10);
}

// Ten digits, zero-padded: what the "0000000000" number format prints for the
// offsets below 10^10 that the edit admits, without its cost per entry in a
// table of a hundred thousand entries.
void TPositionBook::FormatOffset(int64_t offset, uint8_t* digits) {
    for (int i = 9; i >= 0; --i, offset /= 10) digits[i] = static_cast<uint8_t>('0' + offset % 10);
}
