#include "pdf/EnclosingObject.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "pdf/PdfDecimal.h"
#include "pdf/PdfDictionary.h"
#include "pdf/PdfLexer.h"
#include "pdf/PdfLimits.h"
#include "pdf/PdfObjectWindow.h"

namespace {

using TBytes = std::vector<uint8_t>;

// How many of the nearest entries before a position are tried, nearest
// first, until one names an object that can be read there.
constexpr size_t kNearest = 8;

// The entries that name the greatest positions below position, nearest
// first: table lines in use and stream rows of type 1, of every section.
std::vector<TXrefEntry> NearestBefore(const TXrefIndex& index, int64_t position) {
    std::vector<TXrefEntry> nearest;
    const auto offer = [&](const TXrefEntry& entry) {
        if (entry.Offset < 0 || entry.Offset >= position) return;
        if (nearest.size() == kNearest && entry.Offset <= nearest.back().Offset) return;
        const auto at = std::upper_bound(nearest.begin(), nearest.end(), entry.Offset,
                                         [](int64_t offset, const TXrefEntry& other) { return offset > other.Offset; });
        nearest.insert(at, entry);
        if (nearest.size() > kNearest) nearest.pop_back();
    };
    for (const TXrefEntry& entry : index.Entries)
        if (TXrefIndex::NamesPosition(entry)) offer(entry);
    for (const TXrefStreamRecord& record : index.Streams) {
        int64_t row = 0;
        for (const auto& [first, count] : record.Data.Index) {
            for (int64_t k = 0; k < count; ++k, ++row) {
                const TXrefStreamRow fields = record.Data.Row(row);
                if (fields.Type == 1) offer(TXrefIndex::StreamEntry(static_cast<int32_t>(first + k), fields));
            }
        }
    }
    return nearest;
}

// A stream's /Length as readers take it: written directly, or held in an
// object of its own that its entry names; nothing when neither can be read.
std::optional<int64_t> StatedLength(const TSplicedFile& file, const TXrefIndex& index, const TPdfDictionary& keys) {
    if (const std::optional<int64_t> direct = keys.IntegerValue("/Length")) return direct;
    const std::optional<TPdfDictionary::TKey> key = keys.Find("/Length");
    const std::optional<TPdfReference> reference = key ? TPdfLexer(keys.Text()).ReferenceAt(key->Value) : std::nullopt;
    if (!reference || reference->Number <= 0 || reference->Number > PdfLimits::LargestObjectNumber) return std::nullopt;
    const std::optional<TXrefEntry> holder =
        index.Resolve(static_cast<int32_t>(reference->Number), reference->Generation);
    if (!holder || holder->Kind != TXrefEntryKind::InUse) return std::nullopt;
    const TBytes window = file.Window(holder->Offset, 512);
    const std::optional<size_t> value =
        PdfObjectWindow::ValueAfterHeader(window, holder->ObjectNumber, holder->Generation);
    const std::optional<TPdfDecimal> number =
        value ? ReadDecimal(window, *value, PdfLimits::LargestPosition) : std::nullopt;
    if (!number || number->TooLarge) return std::nullopt;
    return number->Value;
}

// Where a stream's data starts when the keyword "stream" and its line end
// follow the dictionary that ends at after; nothing when they do not.
std::optional<int64_t> StreamDataStart(const TSplicedFile& file, int64_t after) {
    const TBytes window = file.Window(after, 512);
    const TPdfLexer lexer(window);
    size_t p = lexer.SkipSpace(0);
    if (!lexer.HasAt(p, "stream") || PdfChars::IsRegular(lexer.At(p + 6))) return std::nullopt;
    p += 6;
    if (lexer.At(p) == '\r') ++p;
    if (lexer.At(p) == '\n') ++p;
    return after + static_cast<int64_t>(p);
}

// True when an "endstream" ends at or before position in the loaded bytes
// from from on: the search covers no more than the bytes between.
bool EndstreamBefore(const TSplicedFile& file, int64_t from, int64_t position) {
    static const char kKeyword[] = "endstream";
    constexpr int64_t kLength = sizeof kKeyword - 1;
    for (int64_t at = from; at + kLength <= position; at += PdfLimits::ScanWindow) {
        const int64_t count = std::min(PdfLimits::ScanWindow + kLength - 1, position - at);
        const uint8_t* bytes = file.LoadedBytes(at, count);
        if (memmem(bytes, static_cast<size_t>(count), kKeyword, kLength) != nullptr) return true;
    }
    return false;
}

// Whether the bytes of a stream whose data starts at data reach past
// position: up to its /Length where "endstream" follows there, as every
// reader bounds it; else up to the first "endstream", where readers look for
// its end.
bool DataReachesPast(const TSplicedFile& file, const TXrefIndex& index, const TPdfDictionary& keys, int64_t data,
                     int64_t position) {
    const std::optional<int64_t> length = StatedLength(file, index, keys);
    if (length && *length <= file.LoadedSize() - data && TPdfLexer(file.Window(data + *length, 11)).EndsStreamAt(0))
        return data + *length > position;
    return data > position || !EndstreamBefore(file, data, position);
}

// Where the value that starts at bytes' first byte ends (just after it),
// walked roughly as readers read it: literal and hex strings passed whole,
// dictionaries and arrays by their brackets, comments to their line's end.
// Nothing when it does not end within the bytes; then InString tells that
// they end inside a string.
struct TValueEnd {
    std::optional<size_t> End;
    bool InString = false;
};
TValueEnd WalkValue(const TBytes& bytes) {
    const TPdfLexer lexer(bytes);
    const size_t size = bytes.size();
    size_t depth = 0;
    for (size_t i = 0; i < size;) {
        const uint8_t ch = bytes[i];
        if (ch == '(') {
            const std::optional<size_t> end = lexer.ValueEnd(i);
            if (!end) return {std::nullopt, true};
            i = *end;
        } else if (ch == '<' && lexer.At(i + 1) != '<') {
            // A hex string: one that meets another "<" first is broken.
            const size_t close =
                std::string_view(reinterpret_cast<const char*>(bytes.data()), size).find_first_of("<>", i + 1);
            if (close == std::string_view::npos) return {std::nullopt, true};
            if (bytes[close] == '<') return {};
            i = close + 1;
        } else if (ch == '<' || ch == '[') {
            ++depth;
            i += ch == '<' ? 2 : 1;
            continue;
        } else if ((ch == '>' && lexer.At(i + 1) == '>') || ch == ']') {
            if (depth == 0) return {};
            --depth;
            i += ch == '>' ? 2 : 1;
        } else if (ch == '%') {
            i = lexer.SkipSpace(i);
            continue;
        } else if (depth == 0) {
            return {lexer.ValueEnd(i), false};
        } else {
            ++i;
            continue;
        }
        if (depth == 0) return {i, false};
    }
    return {};
}

// Whether the object that entry names reaches past position, as readers
// read it there; nothing when no such object can be read there. Only the
// bytes before position decide, so that what an edit does at position and
// behind it leaves the answer as it was: a value that has not ended there
// reaches past it when a string holds position (a dictionary or an array
// cannot hold an object's header), and cannot be read otherwise.
std::optional<bool> ReachesPast(const TSplicedFile& file, const TXrefIndex& index, const TXrefEntry& entry,
                                int64_t position) {
    const TBytes head = file.Window(entry.Offset, std::min(position - entry.Offset, PdfLimits::ObjectWindow));
    const std::optional<size_t> value = PdfObjectWindow::ValueAfterHeader(head, entry.ObjectNumber, entry.Generation);
    if (!value || *value >= head.size()) return std::nullopt;
    const int64_t start = entry.Offset + static_cast<int64_t>(*value);
    const int64_t most = std::min(position - start, PdfLimits::LongestDictionary);
    for (int64_t size = PdfLimits::ObjectWindow;; size *= 2) {
        const TBytes bytes = file.Window(start, std::min(size, most));
        const TValueEnd walked = WalkValue(bytes);
        if (!walked.End) {
            if (std::min(size, most) < most) continue;
            if (walked.InString && most == position - start) return true;
            return std::nullopt;
        }
        if (bytes[0] != '<' || bytes.size() < 2 || bytes[1] != '<') return false;
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), *walked.End);
        const std::optional<int64_t> data = StreamDataStart(file, start + static_cast<int64_t>(*walked.End));
        if (!data) return false;
        return DataReachesPast(file, index, TPdfDictionary(text), *data, position);
    }
}

}  // namespace

namespace EnclosingObject {

std::optional<TXrefEntry> Around(const TSplicedFile& file, const TXrefIndex& index, int64_t position) {
    for (const TXrefEntry& entry : NearestBefore(index, position)) {
        const std::optional<bool> reaches = ReachesPast(file, index, entry, position);
        if (!reaches) continue;
        if (*reaches) return entry;
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace EnclosingObject
