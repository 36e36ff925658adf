/*
 * BuildLookup flattens every section into Ranges, each a run of consecutive numbers from table
 * lines or from one /Index pair of a cross-reference stream, then sweeps their ends into the
 * sorted Bounds, recording for each interval the first range that lists it. Find binary-searches
 * Bounds and then scans only that range's section. Resolve adds the generation check on top of
 * Find. AllEntries, LiesInRewrittenData and the two static helpers work on the loaded entries and
 * streams without the lookup.
 */
#include "pdf/XrefIndex.h"

#include <algorithm>
#include <set>

void TXrefIndex::BuildLookup() {
    Ranges.clear();
    Bounds.clear();
    FirstRange.clear();
    // The ranges of each section in the order a reader consults them: the
    // table's lines, then its stream's rows.
    size_t stream = 0;
    // With no SectionStarts, all entries form one section 0, so they are still indexed.
    const size_t sections = std::max<size_t>(SectionStarts.size(), 1);
    for (size_t section = 0; section < sections; ++section) {
        const size_t begin = SectionStarts.empty() ? 0 : SectionStarts[section];
        const size_t end = section + 1 < SectionStarts.size() ? SectionStarts[section + 1] : Entries.size();
        for (size_t i = begin; i < end; ++i) {
            const int64_t number = Entries[i].ObjectNumber;
            // Consecutive table lines merge into one range: lines numbered 4, 5, 6, then 9 give
            // [4,7) and [9,10). The i > begin test keeps a section's first line from joining the
            // previous section's range.
            if (i > begin && Ranges.back().Stream == SIZE_MAX && number == Ranges.back().End)
                ++Ranges.back().End;
            else
                Ranges.push_back({number, number + 1, section, SIZE_MAX, i});
        }
        // Records stand in section order, so one cursor shared across sections visits each record
        // once. A record of an earlier section is passed over.
        for (; stream < Streams.size() && Streams[stream].Section <= section; ++stream) {
            if (Streams[stream].Section != section) continue;
            size_t row = 0;
            for (const auto& [first, count] : Streams[stream].Data.Index) {
                if (count > 0) Ranges.push_back({first, first + count, section, stream, row});
                // row also counts empty pairs, so Start is the stream row where the run begins:
                // pairs (0,3) and (10,2) give runs starting at rows 0 and 3.
                row += static_cast<size_t>(count);
            }
        }
    }
    // One sweep over the ranges' ends: between two neighbouring ends the
    // same ranges list a number, and the first of them (the newest section's,
    // first in its listing order) is where a lookup starts.
    std::vector<std::pair<int64_t, size_t>> ends;
    ends.reserve(2 * Ranges.size());
    for (size_t i = 0; i < Ranges.size(); ++i) {
        ends.emplace_back(Ranges[i].First, i);
        ends.emplace_back(Ranges[i].End, i);
    }
    std::sort(ends.begin(), ends.end());
    std::set<size_t> listing;
    for (size_t k = 0; k < ends.size();) {
        const int64_t bound = ends[k].first;
        // Every end at one bound is applied before the bound is recorded. A range ending at 5 and
        // one starting at 5 leave only the second listed from 5.
        for (; k < ends.size() && ends[k].first == bound; ++k) {
            const size_t i = ends[k].second;
            if (Ranges[i].First == bound)
                listing.insert(i);
            else
                listing.erase(i);
        }
        Bounds.push_back(bound);
        // Ranges hold the newest section first, so the smallest index in the set is the listing
        // readers take. Example: A=[0,5) at index 0 and B=[3,10) at index 1 give Bounds 0, 3, 5,
        // 10 with FirstRange A, A, B, SIZE_MAX.
        FirstRange.push_back(listing.empty() ? SIZE_MAX : *listing.begin());
    }
}

TXrefEntry TXrefIndex::EntryOf(const TRange& range, int32_t objectNumber) const {
    const auto offset = static_cast<size_t>(objectNumber - range.First);
    if (range.Stream == SIZE_MAX) return Entries[range.Start + offset];
    return StreamEntry(objectNumber, Streams[range.Stream].Data.Row(static_cast<int64_t>(range.Start + offset)));
}

std::optional<TXrefEntry> TXrefIndex::Find(int32_t objectNumber) const {
    // Object 4 with Bounds 0, 3, 5, 10 lands in the interval opened by 3. A number below the first
    // bound finds none.
    const auto after = std::upper_bound(Bounds.begin(), Bounds.end(), objectNumber);
    if (after == Bounds.begin()) return std::nullopt;
    const size_t first = FirstRange[static_cast<size_t>(after - Bounds.begin() - 1)];
    if (first == SIZE_MAX) return std::nullopt;
    // Within the newest section that lists the object, a listing in use
    // wins over a free one; a stream counts its first listing only.
    const size_t section = Ranges[first].Section;
    size_t streamSeen = SIZE_MAX;
    // The ranges of one section are adjacent, and none before first lists the number, so scanning
    // on until the section changes sees every listing the section has.
    for (size_t i = first; i < Ranges.size() && Ranges[i].Section == section; ++i) {
        const TRange& range = Ranges[i];
        if (objectNumber < range.First || objectNumber >= range.End) continue;
        if (range.Stream != SIZE_MAX) {
            // A stream's /Index may list a number twice, and only its first row counts.
            // Remembering just the last stream suffices because a stream's ranges are adjacent.
            if (range.Stream == streamSeen) continue;
            streamSeen = range.Stream;
        }
        const TXrefEntry entry = EntryOf(range, objectNumber);
        // Unknown and Compressed entries also end the search here.
        if (entry.Kind != TXrefEntryKind::Free) return entry;
    }
    // Every listing in the newest section is free; older sections are not consulted.
    return std::nullopt;
}

std::optional<TXrefEntry> TXrefIndex::Resolve(int32_t objectNumber, int64_t generation) const {
    if (objectNumber <= 0) return std::nullopt;
    const std::optional<TXrefEntry> entry = Find(objectNumber);
    // Unknown comes back whatever the generation, so the caller sees an unreadable object rather
    // than null.
    if (!entry || entry->Kind == TXrefEntryKind::Unknown) return entry;
    // An object inside an object stream has generation 0 (its entry's
    // Generation is its index there).
    const int64_t listed = entry->Kind == TXrefEntryKind::Compressed ? 0 : entry->Generation;
    // A line "0000001234 00002 n" resolves only for generation 2; a compressed entry with index 7
    // resolves for generation 0.
    if (generation != listed) return std::nullopt;
    return entry;
}

std::vector<TXrefEntry> TXrefIndex::AllEntries() const {
    std::vector<TXrefEntry> all;
    size_t record = 0;
    for (size_t section = 0; section < std::max<size_t>(SectionStarts.size(), 1); ++section) {
        const size_t begin = SectionStarts.empty() ? 0 : SectionStarts[section];
        const size_t end = section + 1 < SectionStarts.size() ? SectionStarts[section + 1] : Entries.size();
        all.insert(all.end(), Entries.begin() + static_cast<std::ptrdiff_t>(begin),
                   Entries.begin() + static_cast<std::ptrdiff_t>(end));
        for (; record < Streams.size() && Streams[record].Section <= section; ++record) {
            const TXrefStream& data = Streams[record].Data;
            int64_t row = 0;
            // row runs on across pairs, because a stream's rows are stored back to back.
            for (const auto& [first, count] : data.Index)
                for (int64_t k = 0; k < count; ++k, ++row)
                    all.push_back(StreamEntry(static_cast<int32_t>(first + k), data.Row(row)));
        }
    }
    return all;
}

bool TXrefIndex::LiesInRewrittenData(int64_t begin, int64_t end) const {
    // Intervals are half-open: [100,110) overlaps data at 105 of length 10, but not data at 110.
    const auto overlaps = [&](int64_t data, int64_t length) { return begin < data + length && data < end; };
    return std::any_of(
               Streams.begin(), Streams.end(),
               [&](const TXrefStreamRecord& record) { return overlaps(record.DataPosition, record.OldDataLength); }) ||
           std::any_of(RewrittenObjectStreams.begin(), RewrittenObjectStreams.end(),
                       [&](const std::pair<int64_t, int64_t>& data) { return overlaps(data.first, data.second); });
}

TXrefEntry TXrefIndex::StreamEntry(int32_t objectNumber, const TXrefStreamRow& row) {
    TXrefEntry entry;
    entry.ObjectNumber = objectNumber;
    entry.Source = TXrefEntrySource::StreamRow;
    entry.Offset = row.Field2;
    // An index no stream can hold (an eight-byte field may read negative)
    // is kept as one beyond every stream, which the lookup refuses.
    entry.Generation = row.Field3 < 0 ? INT32_MAX : static_cast<int32_t>(std::min<int64_t>(row.Field3, INT32_MAX));
    entry.Kind = row.Type == 0   ? TXrefEntryKind::Free
                 : row.Type == 1 ? TXrefEntryKind::InUse
                 : row.Type == 2 ? TXrefEntryKind::Compressed
                                 : TXrefEntryKind::Unknown;
    return entry;
}

bool TXrefIndex::NamesPosition(const TXrefEntry& entry) {
    // A table line of Unknown kind still names a position, so its offset moves with the bytes; a
    // compressed or unknown stream row does not.
    return entry.Source == TXrefEntrySource::TableLine ? entry.Kind != TXrefEntryKind::Free
                                                       : entry.Kind == TXrefEntryKind::InUse;
}
