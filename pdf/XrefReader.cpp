#include "pdf/XrefReader.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <unordered_set>

#include "pdf/PdfDictionary.h"
#include "pdf/PdfLexer.h"
#include "pdf/PdfObjectWindow.h"

using PdfObjectWindow::NextNonBlank;

namespace {

// "startxref" is looked for in this many bytes at the file's end.
constexpr int64_t kTailWindow = 1024;
constexpr int64_t kHeadWindow = 512;
constexpr int64_t kEntrySize = 20;

bool StartsWith(const std::vector<uint8_t>& window, std::string_view keyword) {
    return TPdfLexer(window).HasAt(0, keyword);
}

// Entry lines are 20 bytes; some writers end them with a single CR or LF,
// 19 bytes in all, others with a blank, CR and LF, 21 bytes: readers accept
// both. The first line tells: a line end right after its kind byte,
// followed by the next line's first byte rather than by more white space;
// or a blank, CR and LF after it.
int64_t EntryLineLength(const uint8_t* line, int64_t available) {
    if (available < kEntrySize) return kEntrySize;
    if ((line[18] == 13 || line[18] == 10) && !PdfChars::IsLineWhite(line[19])) return kEntrySize - 1;
    const bool longEnd = available > kEntrySize && line[18] == ' ' && line[19] == 13 && line[20] == 10;
    return longEnd ? kEntrySize + 1 : kEntrySize;
}

// A line of 19 or 21 bytes must show its layout exactly: blanks between the
// fields, and its own end after the kind; a 20-byte line is read as it
// comes.
bool HasEntryLayout(const uint8_t* line, int64_t length) {
    if (length == kEntrySize) return true;
    const bool fields = line[10] == ' ' && line[16] == ' ';
    if (length == kEntrySize - 1) return fields && (line[18] == 13 || line[18] == 10);
    return fields && line[18] == ' ' && line[19] == 13 && line[20] == 10;
}

// A field of an entry line: decimal digits only (no sign, no blank).
std::optional<TPdfDecimal> DigitsField(const uint8_t* field, size_t count, int64_t bound) {
    return ReadWholeDecimal(std::string_view(reinterpret_cast<const char*>(field), count), bound);
}

// A table line's kind byte: 'n' in use, 'f' free; any other byte is kept as
// Unknown, which counts as listed and refuses an edit that needs the object.
TXrefEntryKind TableLineKind(uint8_t byte) {
    if (byte == 'n') return TXrefEntryKind::InUse;
    return byte == 'f' ? TXrefEntryKind::Free : TXrefEntryKind::Unknown;
}

TPdfRefusal Broken(const TPdfPlace& place, const std::string& detail) {
    return TPdfRefusal::At(TPdfRefusalKind::BrokenXref, place, detail);
}

}  // namespace

std::optional<TXrefReader::TStartXref> TXrefReader::LocateStartXref(const TSplicedFile& file) {
    // Blank lines or NUL padding after the end-of-file marker push the
    // keyword away from the very end: the last one in the tail counts.
    const int64_t size = file.EditedSize();
    const int64_t tailStart = std::max<int64_t>(0, size - kTailWindow);
    const TBytes window = file.Window(tailStart, size - tailStart);
    const size_t at = std::string_view(reinterpret_cast<const char*>(window.data()), window.size()).rfind("startxref");
    if (at == std::string_view::npos) return std::nullopt;
    const std::optional<size_t> digits = NextNonBlank(window, at + 9);
    if (!digits) return std::nullopt;
    return TStartXref{tailStart + static_cast<int64_t>(*digits),
                      ReadDecimal(window, *digits, PdfLimits::LargestPosition)};
}

TPdfResult<int64_t> TXrefReader::ReadStartXref() {
    const std::optional<TStartXref> found = LocateStartXref(File);
    if (!found) return TPdfRefusal{TPdfRefusalKind::NoStartXref, "no startxref in the last 1024 bytes"};
    const TPdfPlace where{"startxref", std::nullopt, found->DigitsPosition};
    const auto refused = [&](const std::string& detail) {
        return TPdfRefusal::At(TPdfRefusalKind::NoStartXref, where, detail);
    };
    if (!found->Number) return refused("unreadable");
    if (found->Number->TooLarge) return TPdfRefusal::BeyondLimit(where, "its number");
    const TPdfDecimal& number = *found->Number;
    if (number.Value == 0) return refused("0, the file's start");
    if (number.Value >= File.LoadedSize()) return refused(std::to_string(number.Value) + " beyond the file's end");
    FinalStartXref = found->DigitsPosition;
    Index.Numbers.push_back({found->DigitsPosition, number.Width, number.Value, number.Width});
    return number.Value;
}

TXrefReader::TChainRead TXrefReader::ReadChain(int64_t position) {
    // Once a section has been read, offsets the fallback would not know are
    // at stake; data of a kind this editor cannot keep valid, or numbers
    // beyond what it can hold, are no better.
    bool sectionRead = false;
    const auto failed = [&](TPdfRefusal refusal) {
        const bool final = sectionRead || refusal.Kind == TPdfRefusalKind::UnsupportedXref ||
                           refusal.Kind == TPdfRefusalKind::TooLarge;
        return TChainRead{final ? TChain::Unusable : TChain::NotFound, std::move(refusal)};
    };
    const auto loop = [&](int64_t section) {
        return failed(
            TPdfRefusal::At(TPdfRefusalKind::XrefLoop, {"section", std::nullopt, section}, "reached again by /Prev"));
    };
    // Sections are followed by a loop, not by recursion, so that a long
    // chain cannot exhaust the stack; a section met twice ends the read.
    std::unordered_set<int64_t> seen;
    // Every revision ends with its own "startxref": one that names a section
    // of the chain is a position the edit keeps valid, so that the file cut
    // at that revision's end still reads.
    std::vector<TPositionNumber> revisionStartXrefs;
    for (;;) {
        if (!seen.insert(position).second) return loop(position);
        Index.SectionStarts.push_back(Index.Entries.size());
        std::optional<int64_t> previous;
        std::optional<TPositionNumber> startXref;
        if (const std::optional<int64_t> keyword = ClassicSectionAt(position)) {
            // Named through its line end or at its keyword, it is one section.
            if (*keyword != position && !seen.insert(*keyword).second) return loop(*keyword);
            const TPdfResult<TSectionEnd> section = ReadSection(*keyword);
            if (!section) return failed(section.Refusal());
            previous = section->Previous;
            startXref = RevisionStartXref(section->End, false);
        } else {
            const TPdfResult<std::optional<int64_t>> read = Streams.Read(position, false);
            if (!read) return failed(read.Refusal());
            previous = *read;
            const TXrefStreamRecord& stream = Index.Streams.back();
            startXref = RevisionStartXref(stream.DataPosition + stream.OldDataLength, true);
        }
        // The last one is the file's own, tracked already.
        if (startXref && startXref->Position != FinalStartXref) revisionStartXrefs.push_back(*startXref);
        sectionRead = true;
        if (!previous) {
            for (const TPositionNumber& number : revisionStartXrefs)
                if (seen.count(number.Value) != 0) Index.Numbers.push_back(number);
            Index.BuildLookup();
            if (TPdfRefusal unresolved = Streams.ResolveLengths()) return failed(std::move(unresolved));
            return TChainRead{};
        }
        position = *previous;
    }
}

TPdfResult<TXrefReader::TSectionEnd> TXrefReader::ReadSection(int64_t position) {
    const TBytes head = File.Window(position, kHeadWindow);
    const TPdfPlace where{"cross-reference table", std::nullopt, position};
    if (!StartsWith(head, "xref")) return Broken(where, "no \"xref\"");
    const std::optional<size_t> first = NextNonBlank(head, 5);
    if (!first) return Broken(where, "no subsection");
    int64_t current = position + static_cast<int64_t>(*first);
    for (;;) {
        const TPdfResult<int64_t> after = ReadSubsection(current);
        if (!after) return after.Refusal();
        current = *after;
        if (StartsWith(File.Window(current, 7), "trailer")) break;
    }
    return ReadTrailer(current);
}

std::optional<TPositionNumber> TXrefReader::RevisionStartXref(int64_t after, bool stream) const {
    // "endstream endobj startxref" and ten digits, with some room for blanks.
    const TBytes window = File.Window(after, 128);
    const TPdfLexer lexer(window);
    size_t p = 0;
    const auto keyword = [&](std::string_view text) {
        p = lexer.SkipWhite(p);
        if (!lexer.HasAt(p, text)) return false;
        p += text.size();
        return true;
    };
    if (stream && (!keyword("endstream") || !keyword("endobj"))) return std::nullopt;
    if (!keyword("startxref")) return std::nullopt;
    p = lexer.SkipWhite(p);
    const std::optional<TPdfDecimal> number = ReadDecimal(window, p, PdfLimits::LargestPosition);
    // A linearized file's first-page trailer ends with "startxref 0".
    if (!number || number->TooLarge || number->Value == 0) return std::nullopt;
    return TPositionNumber{after + static_cast<int64_t>(p), number->Width, number->Value, number->Width};
}

// A number may name the line end just before "xref" (some writers count
// it to the section): readers pass over white space there, as they do
// before a cross-reference stream's header. The number keeps naming it.
std::optional<int64_t> TXrefReader::ClassicSectionAt(int64_t position) const {
    // Mostly the keyword stands right there, or something else than blanks.
    const TBytes head = File.Window(position, 4);
    if (StartsWith(head, "xref")) return position;
    if (!PdfChars::IsWhite(head[0])) return std::nullopt;
    const TBytes window = File.Window(position, kHeadWindow);
    const TPdfLexer lexer(window);
    const size_t at = lexer.SkipWhite(0);
    if (!lexer.HasAt(at, "xref")) return std::nullopt;
    return position + static_cast<int64_t>(at);
}

// Some writers leave blank lines between the last entry and the next
// subsection header or "trailer".
bool TXrefReader::SkipBlankBytes(int64_t& position) const {
    // Mostly none: a short look first.
    std::optional<size_t> next = NextNonBlank(File.Window(position, 16), 0);
    if (!next) next = NextNonBlank(File.Window(position, kHeadWindow), 0);
    if (!next) return false;
    position += static_cast<int64_t>(*next);
    return true;
}

TPdfResult<TXrefReader::TSectionEnd> TXrefReader::ReadTrailer(int64_t position) {
    // A short first look: most trailers are short, and a longer one is read
    // on by DictionaryAt.
    const TBytes window = File.Window(position, kHeadWindow);
    const std::optional<size_t> start = NextNonBlank(window, 7);
    const std::string trailer = PdfObjectWindow::DictionaryAt(File, window, position, start);
    const TPdfPlace where{"trailer", std::nullopt, position};
    const TPdfDictionary keys(trailer);
    if (trailer.empty() || !keys.IsWellFormed()) return Broken(where, "no well-formed dictionary");
    // Where the dictionary's bytes stand in the file.
    const int64_t at = position + static_cast<int64_t>(*start);
    TSectionEnd section{std::nullopt, at + static_cast<int64_t>(trailer.size())};
    if (keys.Find("/Encrypt")) Index.Encrypted = true;
    // A hybrid file: the stream that the trailer names belongs to this
    // section; its number is a position the edit keeps valid.
    if (const std::optional<TPdfDictionary::TKey> stm = keys.Find("/XRefStm")) {
        const std::optional<TPdfDecimal> stream =
            ReadDecimal(trailer, stm->Value, PdfLimits::LargestPosition, TPdfBytes::Whole);
        if (stream && stream->TooLarge) return TPdfRefusal::BeyondLimit(where, "/XRefStm");
        if (!stream || stream->Value == 0) return Broken(where, "/XRefStm unreadable");
        Index.Numbers.push_back({at + static_cast<int64_t>(stm->Value), stream->Width, stream->Value, stream->Width});
        if (const TPdfResult<std::optional<int64_t>> read = Streams.Read(stream->Value, true); !read)
            return read.Refusal();
    }
    // The newest trailer that names the catalog wins.
    const std::optional<TPdfDictionary::TKey> root = keys.Find("/Root");
    if (root && Index.Root == 0) {
        const std::optional<TPdfReference> reference = TPdfLexer(trailer).ReferenceAt(root->Value);
        if (!reference || reference->Number > std::numeric_limits<int32_t>::max())
            return Broken(where, "/Root is not a reference");
        Index.Root = static_cast<int32_t>(reference->Number);
    }
    const std::optional<TPdfDictionary::TKey> prev = keys.Find("/Prev");
    if (!prev) return section;
    const std::optional<TPdfDecimal> value =
        ReadDecimal(trailer, prev->Value, PdfLimits::LargestPosition, TPdfBytes::Whole);
    if (!value) return Broken(where, "/Prev unreadable");
    if (value->TooLarge) return TPdfRefusal::BeyondLimit(where, "/Prev");
    // Position 0 is the file's header, never a section: readers take
    // "/Prev 0" for the end of the chain, and it names nothing to keep.
    if (value->Value == 0) return section;
    Index.Numbers.push_back({at + static_cast<int64_t>(prev->Value), value->Width, value->Value, value->Width});
    section.Previous = value->Value;
    return section;
}

TPdfResult<int64_t> TXrefReader::ReadSubsection(int64_t position) {
    const TPdfPlace where{"cross-reference subsection", std::nullopt, position};
    const auto unreadable = [&] { return Broken(where, "cannot be read"); };
    const TBytes head = File.Window(position, kHeadWindow);
    // The header "first count": object numbers, each within the 32-bit
    // range, and so is the last one it lists.
    const std::optional<TPdfDecimal> first = ReadDecimal(head, 0, PdfLimits::LargestObjectNumber);
    const std::optional<size_t> countAt = first ? NextNonBlank(head, static_cast<size_t>(first->Width)) : std::nullopt;
    const std::optional<TPdfDecimal> count =
        countAt ? ReadDecimal(head, *countAt, PdfLimits::LargestObjectNumber) : std::nullopt;
    const std::optional<size_t> s =
        count ? NextNonBlank(head, *countAt + static_cast<size_t>(count->Width)) : std::nullopt;
    if (!first || !count || !s) return unreadable();
    if (first->TooLarge || count->TooLarge || first->Value + count->Value - 1 > PdfLimits::LargestObjectNumber)
        return Broken(where, "object numbers beyond " + std::to_string(PdfLimits::LargestObjectNumber));
    if (count->Value > std::numeric_limits<int32_t>::max() / kEntrySize) return unreadable();
    const int64_t start = position + static_cast<int64_t>(*s);
    if (start > File.LoadedSize()) return unreadable();
    const int64_t available = File.LoadedSize() - start;
    const int64_t length =
        count->Value == 0
            ? kEntrySize
            : EntryLineLength(File.LoadedBytes(start, std::min<int64_t>(available, kEntrySize + 1)), available);
    // Entries must lie inside the file; every entry owns its own bytes,
    // which also bounds the memory that a crafted chain of sections can ask for.
    if (length * count->Value > available) return unreadable();
    if (static_cast<int64_t>(Index.Entries.size()) + count->Value > File.LoadedSize() / 2 + 1024) return unreadable();
    const uint8_t* lines = File.LoadedBytes(start, length * count->Value);
    // Room for the whole subsection at once (still growing geometrically
    // over many small ones): a large table is then never copied while read.
    std::vector<TXrefEntry>& entries = Index.Entries;
    const size_t needed = entries.size() + static_cast<size_t>(count->Value);
    if (needed > entries.capacity()) entries.reserve(std::max(needed, entries.capacity() * 2));
    for (int64_t k = 0; k < count->Value; ++k) {
        const uint8_t* line = lines + length * k;
        std::optional<TXrefEntry> entry = ParseEntry(line);
        if (!entry || !HasEntryLayout(line, length)) return unreadable();
        entry->ObjectNumber = static_cast<int32_t>(first->Value + k);
        entry->EntryPosition = start + length * k;
        entries.push_back(*entry);
    }
    int64_t next = start + length * count->Value;
    if (!SkipBlankBytes(next)) return unreadable();
    return next;
}

std::optional<TXrefEntry> TXrefReader::ParseEntry(const uint8_t* line) {
    const std::optional<TPdfDecimal> offset = DigitsField(line, 10, PdfLimits::LargestPosition);
    const std::optional<TPdfDecimal> generation = DigitsField(line + 11, 5, 99999);
    if (!offset || !generation) return std::nullopt;
    TXrefEntry entry;
    entry.Offset = offset->Value;
    entry.Generation = static_cast<int32_t>(generation->Value);
    entry.Kind = TableLineKind(line[17]);
    return entry;
}
