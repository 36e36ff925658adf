#include "pdf/PdfCatalogEditor.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "foundation/NullValues.h"
#include "foundation/SaveByTempFile.h"
#include "pdf/PdfLexer.h"
#include "platform/Exceptions.h"

using orvik::NullInt64;
using TResult = TXrefStream::TResult;

namespace {

// "startxref" is looked for in this many bytes at the file's end.
constexpr int32_t kTailWindow = 1024;
constexpr int32_t kHeadWindow = 512;
constexpr int32_t kEntrySize = 20;
// Readers find the header "%PDF-" where it starts within this many bytes of
// the file's start, and then count every position from it.
constexpr int64_t kHeaderSearch = 1024;

bool StartsWith(const TPdfCatalogEditor::TBytes& buffer, std::string_view keyword) {
    return TPdfLexer(buffer).HasAt(0, keyword);
}

// The first byte at or after p that is not line white space; nothing when
// the window ends first.
std::optional<size_t> NextNonBlank(const TPdfCatalogEditor::TBytes& window, size_t p) {
    p = TPdfLexer(window).SkipLineWhite(p);
    if (p >= window.size()) return std::nullopt;
    return p;
}

// Entry lines are 20 bytes; some writers end them with a single CR or LF,
// 19 bytes in all, others with a blank, CR and LF, 21 bytes: readers accept
// both. The first line tells: a line end right after its kind byte,
// followed by the next line's first byte rather than by more white space;
// or a blank, CR and LF after it.
int32_t EntryLineLength(const uint8_t* line, int64_t available) {
    if (available < kEntrySize) return kEntrySize;
    if ((line[18] == 13 || line[18] == 10) && !PdfChars::IsLineWhite(line[19])) return kEntrySize - 1;
    const bool longEnd = available > kEntrySize && line[18] == ' ' && line[19] == 13 && line[20] == 10;
    return longEnd ? kEntrySize + 1 : kEntrySize;
}

// A line of 19 or 21 bytes must show its layout exactly: blanks between the
// fields, and its own end after the kind; a 20-byte line is read as it
// comes.
bool HasEntryLayout(const uint8_t* line, int32_t length) {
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

}  // namespace

TPdfCatalogEditor::TPdfCatalogEditor() = default;

TPdfCatalogEditor::~TPdfCatalogEditor() = default;

bool TPdfCatalogEditor::Refuse(TPdfRefusalKind kind, std::string text) {
    if (!Refusal) Refusal = {kind, std::move(text)};
    return false;
}

TXrefStream::TResult TPdfCatalogEditor::Broken(std::string text) {
    Refuse(TPdfRefusalKind::BrokenXref, std::move(text));
    return TXrefStream::TResult::Broken;
}

bool TPdfCatalogEditor::RefuseBeyondLimit(const std::string& what) {
    return Refuse(TPdfRefusalKind::TooLarge,
                  what + " beyond the " + std::to_string(PdfLimits::FileSize) + "-byte limit");
}

bool TPdfCatalogEditor::RefuseCurrentException(TPdfRefusalKind otherwise) {
    try {
        throw;
    } catch (const EFileChanged& error) {
        return Refuse(TPdfRefusalKind::Changed, error.what());
    } catch (const std::bad_alloc&) {
        return Refuse(TPdfRefusalKind::TooLarge, "not enough memory");
    } catch (const std::exception& error) {
        return Refuse(otherwise, error.what());
    } catch (...) {
        return Refuse(otherwise, "unexpected failure");
    }
}

bool TPdfCatalogEditor::LoadFromFile(const UnicodeString& path) {
    Refusal = {};
    try {
        File.Open(path);
        File.SetStart(std::max<int64_t>(0, HeaderStart(kHeaderSearch)));
        return true;
    } catch (...) {
        File.Clear();
        return RefuseCurrentException(TPdfRefusalKind::Unreadable);
    }
}

bool TPdfCatalogEditor::LoadFromMemory(const void* data, int64_t size) {
    Refusal = {};
    try {
        File.Assign(data, size);
        File.SetStart(std::max<int64_t>(0, HeaderStart(kHeaderSearch)));
        return true;
    } catch (...) {
        File.Clear();
        return RefuseCurrentException(TPdfRefusalKind::Unreadable);
    }
}

int64_t TPdfCatalogEditor::HeaderStart(int64_t within) const {
    const int64_t size = std::min<int64_t>(File.FileSize(), within + 4);
    if (size < 5) return -1;
    const uint8_t* bytes = File.FileBytes(0, size);
    const void* hit = memmem(bytes, static_cast<size_t>(size), "%PDF-", 5);
    return hit == nullptr ? -1 : static_cast<const uint8_t*>(hit) - bytes;
}

void TPdfCatalogEditor::NoteHeaderPlace() {
    if (Refusal.Kind != TPdfRefusalKind::BrokenXref && Refusal.Kind != TPdfRefusalKind::NoStartXref) return;
    if (File.Start() > 0) {
        Refusal.Text += " (positions counted from the %PDF- header at " + std::to_string(File.Start()) + ")";
        return;
    }
    // A header further on, where readers no longer look for it: they count
    // from the file's start, as this reading did.
    const int64_t header = HeaderStart(64 * 1024);
    if (header >= kHeaderSearch)
        Refusal.Text += "; the %PDF- header stands at " + std::to_string(header) + ", beyond the first " +
                        std::to_string(kHeaderSearch) + " bytes in which readers look for it";
}

const TMemoryStream& TPdfCatalogEditor::GetStream() {
    File.Materialize();
    EditedCopy.Clear();
    if (File.FileSize() > 0) EditedCopy.Write(File.FileBytes(0, File.FileSize()), File.FileSize());
    EditedCopy.SetPosition(0);
    return EditedCopy;
}

// ---------------------------------------------------------------- scanning

std::optional<int64_t> TPdfCatalogEditor::FindKeywordLine(std::string_view key) const {
    const auto length = static_cast<int64_t>(key.size());
    if (key.empty() || File.LoadedSize() < 2) return std::nullopt;
    // The one search that reads the whole file, a window at a time: a match
    // with the line ends around it lies whole in some window.
    const int64_t overlap = length + 1;
    // An object written again by an update has the same header line: the
    // last one in the file is the current one.
    std::optional<int64_t> found;
    File.ScanLoaded(
        std::max(ScanWindow, 2 * overlap), overlap, [&](int64_t position, const uint8_t* data, int64_t size, bool) {
            for (int64_t from = 1; from < size;) {
                const void* hit = memmem(data + from, static_cast<size_t>(size - from), key.data(), key.size());
                if (hit == nullptr) break;
                const int64_t at = static_cast<const uint8_t*>(hit) - data;
                const int64_t after = at + length;
                if (after < size && (data[at - 1] == 13 || data[at - 1] == 10) &&
                    (data[after] == 13 || data[after] == 10))
                    found = position + at;
                from = at + 1;
            }
            return true;
        });
    return found;
}

// ---------------------------------------------------------------- reading

TPdfCatalogEditor::TStartXref TPdfCatalogEditor::LocateStartXref() const {
    // Blank lines or NUL padding after the end-of-file marker push the
    // keyword away from the very end: the last one in the tail counts.
    const int64_t tailStart = std::max<int64_t>(0, File.LoadedSize() - kTailWindow);
    const TBytes window = Window(tailStart, File.LoadedSize() - tailStart);
    const size_t at = std::string_view(reinterpret_cast<const char*>(window.data()), window.size()).rfind("startxref");
    TStartXref found;
    if (at == std::string_view::npos) return found;
    const std::optional<size_t> digits = NextNonBlank(window, at + 9);
    if (!digits) return found;
    found.Found = true;
    found.DigitsPosition = tailStart + static_cast<int64_t>(*digits);
    found.Number = ReadDecimal(window, *digits, PdfLimits::LargestPosition);
    return found;
}

int64_t TPdfCatalogEditor::ReadStartXref() {
    const TStartXref found = LocateStartXref();
    StartXrefDigits = {};
    if (!found.Found) return 0;
    if (!found.Number || found.Number->TooLarge) return NullInt64;
    const TPdfDecimal& number = *found.Number;
    StartXrefDigits = {found.DigitsPosition, number.Width, number.Value, number.Width};
    return number.Value;
}

bool TPdfCatalogEditor::ReadXrefSection(int64_t position) { return ReadXrefChain(position) == TXrefChainResult::Read; }

TPdfCatalogEditor::TXrefChainResult TPdfCatalogEditor::ReadXrefChain(int64_t position) {
    // Once a section has been read, offsets the fallback would not know are
    // at stake; data of a kind this editor cannot keep valid, or numbers
    // beyond what it can hold, are no better.
    bool sectionRead = false;
    const auto failed = [&](TResult result) {
        const bool final = sectionRead || result == TResult::Unsupported || Refusal.Kind == TPdfRefusalKind::TooLarge;
        return final ? TXrefChainResult::Unusable : TXrefChainResult::NotFound;
    };
    // Sections are followed by a loop, not by recursion, so that a long
    // chain cannot exhaust the stack; a section met twice ends the read.
    std::unordered_set<int64_t> seen;
    // Every revision ends with its own "startxref": one that names a section
    // of the chain is a position the edit keeps valid, so that the file cut
    // at that revision's end still reads.
    std::vector<TPositionNumber> revisionStartXrefs;
    for (;;) {
        if (!seen.insert(position).second) {
            Refuse(TPdfRefusalKind::XrefLoop, "/Prev loop at " + std::to_string(position));
            return failed(TResult::Broken);
        }
        SectionStarts.push_back(Entries.size());
        int64_t previous = -1;
        std::optional<TPositionNumber> startXref;
        if (int64_t keyword = 0; ClassicSectionAt(position, keyword)) {
            // Named through its line end or at its keyword, it is one section.
            if (keyword != position && !seen.insert(keyword).second) {
                Refuse(TPdfRefusalKind::XrefLoop, "/Prev loop at " + std::to_string(keyword));
                return failed(TResult::Broken);
            }
            int64_t end = 0;
            if (const TResult result = ReadOneXrefSection(keyword, previous, end); result != TResult::Done)
                return failed(result);
            startXref = RevisionStartXref(end, false);
        } else {
            if (const TResult result = ReadXrefStream(position, false, previous); result != TResult::Done)
                return failed(result);
            startXref = RevisionStartXref(XrefStreams.back().DataPosition + XrefStreams.back().OldDataLength, true);
        }
        // The last one is the file's own, tracked already.
        if (startXref && startXref->Position != StartXrefDigits.Position) revisionStartXrefs.push_back(*startXref);
        sectionRead = true;
        if (previous < 0) {
            for (const TPositionNumber& number : revisionStartXrefs)
                if (seen.count(number.Value) != 0) PositionNumbers.push_back(number);
            return ResolveStreamLengths() ? TXrefChainResult::Read : TXrefChainResult::Unusable;
        }
        position = previous;
    }
}

TResult TPdfCatalogEditor::ReadOneXrefSection(int64_t position, int64_t& previous, int64_t& end) {
    const TBytes head = Window(position, kHeadWindow);
    const std::string where = "cross-reference table at " + std::to_string(position);
    if (!StartsWith(head, "xref")) return Broken(where + ": no \"xref\"");
    const std::optional<size_t> first = NextNonBlank(head, 5);
    if (!first) return Broken(where + ": no subsection");
    int64_t current = position + static_cast<int64_t>(*first);
    for (;;) {
        const int64_t subsection = current;
        if (!ReadXrefSubsection(current) || !SkipBlankBytes(current))
            return Broken("cross-reference subsection at " + std::to_string(subsection) + " cannot be read");
        if (StartsWith(Window(current, 7), "trailer")) break;
    }
    return ReadTrailer(current, previous, end);
}

std::optional<TPositionNumber> TPdfCatalogEditor::RevisionStartXref(int64_t after, bool stream) const {
    // "endstream endobj startxref" and ten digits, with some room for blanks.
    const TBytes window = Window(after, 128);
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

bool TPdfCatalogEditor::ClaimsLinearization() const {
    const TBytes head = Window(0, kHeadWindow * 2);
    // The first dictionary in the file, that of its first object.
    const std::string_view bytes(reinterpret_cast<const char*>(head.data()), head.size());
    const size_t open = bytes.find("<<");
    if (open == std::string_view::npos) return false;
    const std::optional<std::string_view> text = TPdfLexer(head).DictionaryText(open);
    if (!text) return false;
    const TPdfDictionary dictionary(*text);
    const std::optional<TPdfDictionary::TKey> length = dictionary.Find("/L");
    if (!dictionary.Find("/Linearized") || !length) return false;
    const std::optional<TPdfDecimal> stated =
        ReadDecimal(*text, length->Value, PdfLimits::LargestPosition, TPdfBytes::Whole);
    return stated && !stated->TooLarge && stated->Value == File.EditedSize();
}

// True when the edited file changes something and still has the length that
// the linearization dictionary in its first object states, so that readers
// would take it as linearized.
bool TPdfCatalogEditor::StaysLinearized() const { return ClaimsLinearization() && File.ChangesAnything(); }

// A number may name the line end just before "xref" (some writers count
// it to the section): readers pass over white space there, as they do
// before a cross-reference stream's header. The number keeps naming it.
bool TPdfCatalogEditor::ClassicSectionAt(int64_t position, int64_t& keyword) const {
    // Mostly the keyword stands right there, or something else than blanks.
    const TBytes head = Window(position, 4);
    keyword = position;
    if (StartsWith(head, "xref")) return true;
    if (!PdfChars::IsWhite(head[0])) return false;
    const TBytes window = Window(position, kHeadWindow);
    const TPdfLexer lexer(window);
    const size_t at = lexer.SkipWhite(0);
    keyword = position + static_cast<int64_t>(at);
    return lexer.HasAt(at, "xref");
}

// Some writers leave blank lines between the last entry and the next
// subsection header or "trailer".
bool TPdfCatalogEditor::SkipBlankBytes(int64_t& position) const {
    // Mostly none: a short look first.
    std::optional<size_t> next = NextNonBlank(Window(position, 16), 0);
    if (!next) next = NextNonBlank(Window(position, kHeadWindow), 0);
    if (!next) return false;
    position += static_cast<int64_t>(*next);
    return true;
}

// The dictionary that opens at start in a window read at windowPosition;
// one that does not close within the window is read again in windows that
// double up to the longest dictionary this editor accepts, so that the work
// follows the dictionary's length, not that limit.
std::string TPdfCatalogEditor::DictionaryAt(const TBytes& window, int64_t windowPosition,
                                            std::optional<size_t> start) const {
    if (!start) return {};
    if (const std::optional<std::string_view> text = TPdfLexer(window).DictionaryText(*start))
        return std::string(*text);
    const int64_t position = windowPosition + static_cast<int64_t>(*start);
    const int64_t limit = std::min<int64_t>(File.EditedSize() - position, LongestDictionary);
    for (int64_t size = std::max<int64_t>(1, static_cast<int64_t>(window.size() - *start)); size < limit;) {
        size = std::min(size * 2, limit);
        const TBytes longer = Window(position, size);
        if (const std::optional<std::string_view> text = TPdfLexer(longer).DictionaryText(0)) return std::string(*text);
    }
    return {};
}

TResult TPdfCatalogEditor::ReadTrailer(int64_t position, int64_t& previous, int64_t& end) {
    // A short first look: most trailers are short, and a longer one is read
    // on by DictionaryAt.
    const TBytes window = Window(position, kHeadWindow);
    const std::optional<size_t> start = NextNonBlank(window, 7);
    const std::string trailer = DictionaryAt(window, position, start);
    const std::string where = "trailer at " + std::to_string(position);
    const TPdfDictionary keys(trailer);
    if (trailer.empty() || !keys.IsWellFormed()) return Broken(where + ": no well-formed dictionary");
    // Where the dictionary's bytes stand in the file.
    const int64_t at = position + static_cast<int64_t>(*start);
    end = at + static_cast<int64_t>(trailer.size());
    if (keys.Find("/Encrypt")) Encrypted = true;
    // A hybrid file: the stream that the trailer names belongs to this
    // section; its number is a position the edit keeps valid.
    if (const std::optional<TPdfDictionary::TKey> stm = keys.Find("/XRefStm")) {
        const std::optional<TPdfDecimal> stream =
            ReadDecimal(trailer, stm->Value, PdfLimits::LargestPosition, TPdfBytes::Whole);
        if (stream && stream->TooLarge) {
            RefuseBeyondLimit(where + ": /XRefStm");
            return TResult::Broken;
        }
        if (!stream || stream->Value == 0) return Broken(where + ": /XRefStm unreadable");
        PositionNumbers.push_back({at + static_cast<int64_t>(stm->Value), stream->Width, stream->Value, stream->Width});
        int64_t ignored = -1;
        if (const TResult result = ReadXrefStream(stream->Value, true, ignored); result != TResult::Done) return result;
    }
    // The newest trailer that names the catalog wins.
    const std::optional<TPdfDictionary::TKey> root = keys.Find("/Root");
    if (root && RootObjectNumber == 0) {
        const std::optional<TPdfReference> reference = TPdfLexer(trailer).ReferenceAt(root->Value);
        if (!reference || reference->Number > std::numeric_limits<int32_t>::max())
            return Broken(where + ": /Root is not a reference");
        RootObjectNumber = static_cast<int32_t>(reference->Number);
    }
    previous = -1;
    const std::optional<TPdfDictionary::TKey> prev = keys.Find("/Prev");
    if (!prev) return TResult::Done;
    const std::optional<TPdfDecimal> value =
        ReadDecimal(trailer, prev->Value, PdfLimits::LargestPosition, TPdfBytes::Whole);
    if (!value) return Broken(where + ": /Prev unreadable");
    if (value->TooLarge) {
        RefuseBeyondLimit(where + ": /Prev");
        return TResult::Broken;
    }
    // Position 0 is the file's header, never a section: readers take
    // "/Prev 0" for the end of the chain, and it names nothing to keep.
    if (value->Value == 0) return TResult::Done;
    PositionNumbers.push_back({at + static_cast<int64_t>(prev->Value), value->Width, value->Value, value->Width});
    previous = value->Value;
    return TResult::Done;
}

bool TPdfCatalogEditor::ReadXrefSubsection(int64_t& position) {
    const TBytes head = Window(position, kHeadWindow);
    // The header "first count": object numbers, each within the 32-bit
    // range, and so is the last one it lists.
    const std::optional<TPdfDecimal> first = ReadDecimal(head, 0, PdfLimits::LargestObjectNumber);
    const std::optional<size_t> countAt = first ? NextNonBlank(head, static_cast<size_t>(first->Width)) : std::nullopt;
    const std::optional<TPdfDecimal> count =
        countAt ? ReadDecimal(head, *countAt, PdfLimits::LargestObjectNumber) : std::nullopt;
    const std::optional<size_t> s =
        count ? NextNonBlank(head, *countAt + static_cast<size_t>(count->Width)) : std::nullopt;
    if (!first || !count || !s) return false;
    if (first->TooLarge || count->TooLarge || first->Value + count->Value - 1 > PdfLimits::LargestObjectNumber)
        return Refuse(TPdfRefusalKind::BrokenXref, "cross-reference subsection at " + std::to_string(position) +
                                                       ": object numbers beyond " +
                                                       std::to_string(PdfLimits::LargestObjectNumber));
    if (count->Value > std::numeric_limits<int32_t>::max() / kEntrySize) return false;
    const int64_t start = position + static_cast<int64_t>(*s);
    if (start > File.LoadedSize()) return false;
    const int64_t available = File.LoadedSize() - start;
    const int64_t length =
        count->Value == 0
            ? kEntrySize
            : EntryLineLength(File.LoadedBytes(start, std::min<int64_t>(available, kEntrySize + 1)), available);
    // Entries must lie inside the file; every entry owns its own bytes,
    // which also bounds the memory that a crafted chain of sections can ask for.
    if (length * count->Value > available) return false;
    if (static_cast<int64_t>(Entries.size()) + count->Value > File.LoadedSize() / 2 + 1024) return false;
    const uint8_t* lines = File.LoadedBytes(start, length * count->Value);
    // Room for the whole subsection at once (still growing geometrically
    // over many small ones): a large table is then never copied while read.
    const size_t needed = Entries.size() + static_cast<size_t>(count->Value);
    if (needed > Entries.capacity()) Entries.reserve(std::max(needed, Entries.capacity() * 2));
    for (int64_t k = 0; k < count->Value; ++k) {
        TXrefEntry entry;
        entry.ObjectNumber = static_cast<int32_t>(first->Value + k);
        entry.EntryPosition = start + length * k;
        const uint8_t* line = lines + length * k;
        if (!ParseXrefEntry(entry, line)) return false;
        if (!HasEntryLayout(line, static_cast<int32_t>(length))) return false;
        Entries.push_back(entry);
    }
    position = start + length * count->Value;
    return true;
}

bool TPdfCatalogEditor::ParseXrefEntry(TXrefEntry& entry, const uint8_t* line) {
    const std::optional<TPdfDecimal> offset = DigitsField(line, 10, PdfLimits::LargestPosition);
    const std::optional<TPdfDecimal> generation = DigitsField(line + 11, 5, 99999);
    if (!offset || !generation) return false;
    entry.Offset = offset->Value;
    entry.Generation = static_cast<int32_t>(generation->Value);
    entry.Kind = TableLineKind(line[17]);
    return true;
}

// The position in the window of the value that follows the header "N G obj"
// of the given object at the window's start (and generation, unless
// negative), on the header's line or after white space and comments;
// nothing when the header is not there.
std::optional<size_t> TPdfCatalogEditor::ValueAfterHeader(const TBytes& window, int32_t objectNumber,
                                                          int64_t generation) {
    const TPdfLexer lexer(window);
    // Line white space before the header, as the fallback reads it.
    const std::optional<size_t> first = NextNonBlank(window, 0);
    if (!first) return std::nullopt;
    const std::optional<TPdfDecimal> number = ReadDecimal(window, *first, PdfLimits::LargestObjectNumber);
    if (!number || number->TooLarge || number->Value != objectNumber) return std::nullopt;
    if (generation >= 0) {
        const size_t at = lexer.SkipWhite(*first + static_cast<size_t>(number->Width));
        const std::optional<TPdfDecimal> found = ReadDecimal(window, at, 65535);
        if (!found || found->TooLarge || found->Value != generation) return std::nullopt;
    }
    const std::optional<size_t> keywordEnd = lexer.AfterObjectHeader(*first);
    if (!keywordEnd) return std::nullopt;
    return lexer.SkipSpace(*keywordEnd);
}

// The same for a dictionary value: the position of its "<<".
std::optional<size_t> TPdfCatalogEditor::DictionaryAfterHeader(const TBytes& window, int32_t objectNumber,
                                                               int64_t generation) {
    const std::optional<size_t> open = ValueAfterHeader(window, objectNumber, generation);
    if (!open || !TPdfLexer(window).HasAt(*open, "<<")) return std::nullopt;
    return open;
}

// The dictionary on a line after the header line of the object at the
// position, as the fallback reads it; empty when there is none.
std::string TPdfCatalogEditor::FallbackDictionary(int64_t position) const {
    const TBytes window = Window(position, ObjectWindow);
    const std::string_view bytes(reinterpret_cast<const char*>(window.data()), window.size());
    const std::optional<size_t> header = NextNonBlank(window, 0);
    const size_t lineEnd = header ? bytes.find_first_of("\r\n", *header) : std::string_view::npos;
    const std::optional<size_t> start =
        lineEnd == std::string_view::npos ? std::nullopt : NextNonBlank(window, lineEnd + 1);
    if (!start) return {};
    return std::string(TPdfLexer(window).DictionaryText(*start).value_or(""));
}

bool TPdfCatalogEditor::LocateRootWithoutXrefTable(int64_t position) {
    const std::string where = "no cross-reference data at " + std::to_string(position);
    const std::string dictionary = FallbackDictionary(position);
    if (dictionary.empty()) return Refuse(TPdfRefusalKind::BrokenXref, where);
    // The key among the dictionary's own, however written; else, as a text
    // search finds it, followed by one separator.
    size_t value = 0;
    if (const std::optional<TPdfDictionary::TKey> root = TPdfDictionary(dictionary).Find("/Root")) {
        value = root->Value;
    } else {
        const size_t at = dictionary.find("/Root");
        if (at == std::string::npos) return Refuse(TPdfRefusalKind::BrokenXref, where + " and no /Root there");
        value = at + 6;
    }
    const std::optional<TPdfDecimal> number =
        ReadDecimal(dictionary, value, PdfLimits::LargestObjectNumber, TPdfBytes::Whole);
    if (!number || number->TooLarge || number->Value == 0)
        return Refuse(TPdfRefusalKind::BrokenXref, where + ": /Root unreadable");
    RootObjectNumber = static_cast<int32_t>(number->Value);
    RootEntry.ObjectNumber = RootObjectNumber;
    const size_t r = dictionary.find('R', value);
    if (r == std::string::npos) return Refuse(TPdfRefusalKind::BrokenXref, where + ": /Root unreadable");
    const std::optional<int64_t> header = FindKeywordLine(dictionary.substr(value, r - value) + "obj");
    if (!header)
        return Refuse(TPdfRefusalKind::NoCatalog,
                      where + " and no header line of object " + std::to_string(number->Value));
    RootEntry.Offset = *header;
    return true;
}

std::optional<TXrefEntry> TPdfCatalogEditor::FindRootEntry() const {
    if (Entries.empty() && XrefStreams.empty()) return RootEntry;
    return FindEntry(RootObjectNumber);
}

std::optional<TXrefEntry> TPdfCatalogEditor::FindEntry(int32_t objectNumber) const {
    // Sections run from the newest to the oldest: the newest section that
    // lists the object decides, and within it (a table and its stream) a
    // listing in use wins over a free one. A stream's rows that are not in
    // use are read from its data: compressed ones as Compressed (the object
    // stream's number as Offset, the index as Generation), others Unknown.
    size_t record = 0;
    for (size_t section = 0; section < std::max<size_t>(SectionStarts.size(), 1); ++section) {
        const size_t begin = SectionStarts.empty() ? 0 : SectionStarts[section];
        const size_t end = section + 1 < SectionStarts.size() ? SectionStarts[section + 1] : Entries.size();
        bool listed = false;
        for (size_t i = begin; i < end; ++i) {
            const TXrefEntry& entry = Entries[i];
            if (entry.ObjectNumber != objectNumber) continue;
            if (entry.Kind != TXrefEntryKind::Free) return entry;
            listed = true;
        }
        for (; record < XrefStreams.size() && XrefStreams[record].Section <= section; ++record) {
            const TXrefStream& data = XrefStreams[record].Data;
            const int64_t row = XrefStreams[record].Section == section ? data.RowOf(objectNumber) : -1;
            if (row < 0) continue;
            const TXrefEntry entry = StreamEntry(objectNumber, data.Row(row));
            if (entry.Kind != TXrefEntryKind::Free) return entry;
            listed = true;
        }
        if (listed) return std::nullopt;
    }
    return std::nullopt;
}

std::optional<TXrefEntry> TPdfCatalogEditor::ResolveReference(int32_t objectNumber, int64_t generation) const {
    if (objectNumber <= 0) return std::nullopt;
    const std::optional<TXrefEntry> entry = FindEntry(objectNumber);
    if (!entry || entry->Kind == TXrefEntryKind::Unknown) return entry;
    // An object inside an object stream has generation 0 (its entry's
    // Generation is its index there).
    const int64_t listed = entry->Kind == TXrefEntryKind::Compressed ? 0 : entry->Generation;
    if (generation != listed) return std::nullopt;
    return entry;
}

TXrefEntry TPdfCatalogEditor::StreamEntry(int32_t objectNumber, const TXrefStreamRow& row) {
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

std::vector<TXrefEntry> TPdfCatalogEditor::AllEntries() const {
    std::vector<TXrefEntry> all;
    size_t record = 0;
    for (size_t section = 0; section < std::max<size_t>(SectionStarts.size(), 1); ++section) {
        const size_t begin = SectionStarts.empty() ? 0 : SectionStarts[section];
        const size_t end = section + 1 < SectionStarts.size() ? SectionStarts[section + 1] : Entries.size();
        all.insert(all.end(), Entries.begin() + static_cast<std::ptrdiff_t>(begin),
                   Entries.begin() + static_cast<std::ptrdiff_t>(end));
        for (; record < XrefStreams.size() && XrefStreams[record].Section <= section; ++record) {
            const TXrefStream& data = XrefStreams[record].Data;
            int64_t row = 0;
            for (const auto& [first, count] : data.Index)
                for (int64_t k = 0; k < count; ++k, ++row)
                    all.push_back(StreamEntry(static_cast<int32_t>(first + k), data.Row(row)));
        }
    }
    return all;
}

// Classic entries name a position unless free; a stream's rows only when of
// type 1 (in use, not compressed).
bool TPdfCatalogEditor::NamesPosition(const TXrefEntry& entry) {
    return entry.Source == TXrefEntrySource::TableLine ? entry.Kind != TXrefEntryKind::Free
                                                       : entry.Kind == TXrefEntryKind::InUse;
}
