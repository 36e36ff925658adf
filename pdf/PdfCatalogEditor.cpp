#include "pdf/PdfCatalogEditor.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "foundation/NullValues.h"
#include "foundation/SaveByTempFile.h"
#include "pdf/PdfSyntax.h"

using orvik::IsNullInt;
using orvik::IsNullInt64;
using orvik::NullInt;
using orvik::NullInt64;

namespace {

constexpr int32_t kEndWindow = 32;
constexpr int32_t kHeadWindow = 512;
constexpr int32_t kTrailerWindow = 2048;
constexpr int32_t kEntrySize = 20;

// The editor's own white space: CR, LF and SPACE only.
bool IsEditorWhite(uint8_t byte) { return byte == 13 || byte == 10 || byte == 32; }
bool IsDigit(uint8_t byte) { return byte >= '0' && byte <= '9'; }

bool StartsWith(const TPdfCatalogEditor::TBytes& buffer, const char* keyword) {
    const size_t n = std::strlen(keyword);
    return buffer.size() >= n && std::memcmp(buffer.data(), keyword, n) == 0;
}

// A field of an entry line: decimal digits only (no sign, no blank).
bool ReadDigitsField(const uint8_t* field, int count, int64_t& value) {
    value = 0;
    for (int i = 0; i < count; ++i) {
        if (!IsDigit(field[i])) return false;
        value = value * 10 + (field[i] - '0');
    }
    return true;
}

}  // namespace

TPdfCatalogEditor::TPdfCatalogEditor() : Stream(std::make_unique<TMemoryStream>()) {}

TPdfCatalogEditor::~TPdfCatalogEditor() = default;

bool TPdfCatalogEditor::LoadFromFile(const UnicodeString& path) {
    try {
        Splices.clear();
        Stream->LoadFromFile(path);
        Stream->SetPosition(0);
        return true;
    } catch (...) {
        Stream->Clear();
        return false;
    }
}

bool TPdfCatalogEditor::LoadFromMemory(const void* data, int64_t size) {
    try {
        Splices.clear();
        Stream->Clear();
        Stream->Write(data, size);
        Stream->SetPosition(0);
        return true;
    } catch (...) {
        Stream->Clear();
        return false;
    }
}

TPdfCatalogEditor::TBytes TPdfCatalogEditor::Window(int64_t position, int64_t size) const {
    TBytes window(static_cast<size_t>(size), 0);
    if (position < 0 || position >= OutputSize()) return window;
    if (Splices.empty()) {
        const int64_t available = std::min(size, Stream->Size() - position);
        std::memcpy(window.data(), Stream->Memory() + position, static_cast<size_t>(available));
        return window;
    }
    int64_t at = 0;
    ForEachPiece([&](const uint8_t* piece, int64_t length) {
        const int64_t from = std::max(position, at);
        const int64_t to = std::min(position + size, at + length);
        if (from < to) std::memcpy(window.data() + (from - position), piece + (from - at), static_cast<size_t>(to - from));
        at += length;
    });
    return window;
}

// ---------------------------------------------------------------- scanning

int32_t TPdfCatalogEditor::SkipWhitespace(const TBytes& buffer, int32_t position) {
    const auto size = static_cast<int32_t>(buffer.size());
    if (position < 0 || position >= size) return NullInt;
    while (position < size && IsEditorWhite(buffer[static_cast<size_t>(position)])) ++position;
    return position < size ? position : NullInt;
}

int32_t TPdfCatalogEditor::SkipLine(const TBytes& buffer, int32_t position) {
    const auto size = static_cast<int32_t>(buffer.size());
    if (position < 0 || position >= size) return NullInt;
    while (position < size && buffer[static_cast<size_t>(position)] != 13 && buffer[static_cast<size_t>(position)] != 10)
        ++position;
    if (position == size) return size;
    return SkipWhitespace(buffer, position + 1);
}

int64_t TPdfCatalogEditor::ReadNumber(const TBytes& buffer, int32_t& position) {
    const auto size = static_cast<int32_t>(buffer.size());
    if (position < 0 || position >= size) return NullInt64;
    const int32_t start = position;
    int64_t value = 0;
    bool overflow = false;
    while (position < size && IsDigit(buffer[static_cast<size_t>(position)])) {
        const int digit = buffer[static_cast<size_t>(position)] - '0';
        if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) overflow = true;
        if (!overflow) value = value * 10 + digit;
        ++position;
    }
    if (position == size || position == start || overflow) return NullInt64;
    return value;
}

int64_t TPdfCatalogEditor::ReadNumber(const UnicodeString& text, int position) {
    if (position < 1 || position > text.Length()) return NullInt64;
    int p = position;
    int64_t value = 0;
    while (p <= text.Length() && text[p] >= u'0' && text[p] <= u'9') {
        const int digit = text[p] - u'0';
        if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) return NullInt64;
        value = value * 10 + digit;
        ++p;
    }
    if (p > text.Length()) return 0;
    if (p == position) return NullInt64;
    return value;
}

UnicodeString TPdfCatalogEditor::ExtractDictionary(const TBytes& buffer, int32_t start, int32_t& end) {
    const auto size = static_cast<int32_t>(buffer.size());
    if (start < 0 || start >= size) return {};
    const auto at = [&](int32_t i) { return i < size ? buffer[static_cast<size_t>(i)] : uint8_t{0}; };
    if (at(start) != '<' && at(start + 1) != '<') return {};
    int depth = 0;
    for (int32_t i = start + 2; i < size;) {
        if (at(i) == '<' && at(i + 1) == '<') {
            ++depth;
            i += 1;
        } else if (at(i) == '>' && at(i + 1) == '>') {
            end = i + 1;
            if (depth == 0) return UnicodeString::FromBytes(buffer.data() + start, static_cast<size_t>(end - start + 1));
            --depth;
            i += 2;
        } else {
            ++i;
        }
    }
    return {};
}

UnicodeString TPdfCatalogEditor::ExtractDictionary(const UnicodeString& text, int start, int& end) {
    const int size = text.Length();
    if (start < 1 || start > size) return {};
    const auto at = [&](int i) { return i <= size ? text[i] : u'\0'; };
    if (at(start) != u'<' && at(start + 1) != u'<') return {};
    int depth = 0;
    for (int i = start + 2; i <= size;) {
        if (at(i) == u'<' && at(i + 1) == u'<') {
            ++depth;
            i += 1;
        } else if (at(i) == u'>' && at(i + 1) == u'>') {
            end = i + 1;
            if (depth == 0) return text.SubString(start, end - start + 1);
            --depth;
            i += 2;
        } else {
            ++i;
        }
    }
    return {};
}

int TPdfCatalogEditor::FindChar(const UnicodeString& text, int start, char16_t ch) {
    if (start < 1) start = 1;
    for (int p = start; p <= text.Length(); ++p)
        if (text[p] == ch) return p;
    return 0;
}

int64_t TPdfCatalogEditor::FindKeywordLine(const UnicodeString& text) const {
    const std::string key = text.ToBytes();
    const int64_t size = Stream->Size();
    const uint8_t* data = Stream->Memory();
    if (key.empty() || size < 2) return 0;
    // An object written again by an update has the same header line: the
    // last one in the file is the current one.
    int64_t found = 0;
    int64_t from = 1;
    while (from < size) {
        const void* hit = memmem(data + from, static_cast<size_t>(size - from), key.data(), key.size());
        if (hit == nullptr) break;
        const int64_t at = static_cast<const uint8_t*>(hit) - data;
        const int64_t after = at + static_cast<int64_t>(key.size());
        if (after < size && (data[at - 1] == 13 || data[at - 1] == 10) && (data[after] == 13 || data[after] == 10))
            found = at;
        from = at + 1;
    }
    return found;
}

// ---------------------------------------------------------------- reading

int64_t TPdfCatalogEditor::ReadStartXref() {
    StartXrefDigits = {};
    const TBytes window = Window(Stream->Size() - kEndWindow, kEndWindow);
    static const char kKeyword[] = "startxref";
    int32_t at = -1;
    for (int32_t i = 0; i + 9 <= kEndWindow; ++i) {
        if (std::memcmp(window.data() + i, kKeyword, 9) == 0) {
            at = i;
            break;
        }
    }
    if (at < 0 || at + 9 == kEndWindow) return 0;
    const int32_t digits = SkipWhitespace(window, at + 9);
    if (IsNullInt(digits)) return 0;
    int32_t end = digits;
    const int64_t value = ReadNumber(window, end);
    if (IsNullInt64(value)) return NullInt64;
    StartXrefDigits = {Stream->Size() - kEndWindow + digits, end - digits, value, end - digits};
    return value;
}

bool TPdfCatalogEditor::ReadXrefSection(int64_t position) {
    // Sections are followed by a loop, not by recursion, so that a long
    // chain cannot exhaust the stack; a section met twice ends the read.
    std::unordered_set<int64_t> seen;
    for (;;) {
        if (!seen.insert(position).second) return false;
        SectionStarts.push_back(Entries.size());
        int64_t previous = -1;
        if (StartsWith(Window(position, 4), "xref")) {
            if (!ReadOneXrefSection(position, previous)) return false;
        } else {
            const TXrefStream::TResult result = ReadXrefStream(position, false, previous);
            if (result == TXrefStream::TResult::Unsupported) UnsupportedXref = true;
            if (result != TXrefStream::TResult::Done) return false;
        }
        if (previous < 0) return true;
        position = previous;
    }
}

bool TPdfCatalogEditor::ReadOneXrefSection(int64_t position, int64_t& previous) {
    const TBytes head = Window(position, kHeadWindow);
    if (!StartsWith(head, "xref")) return false;
    const int32_t first = SkipWhitespace(head, 5);
    if (IsNullInt(first)) return false;
    int64_t current = position + first;
    for (;;) {
        if (!ReadXrefSubsection(current)) return false;
        if (StartsWith(Window(current, 7), "trailer")) break;
    }
    return ReadTrailer(current, previous);
}

bool TPdfCatalogEditor::ReadTrailer(int64_t position, int64_t& previous) {
    const TBytes window = Window(position, kTrailerWindow);
    const int32_t start = SkipWhitespace(window, 7);
    int32_t end = 0;
    const UnicodeString trailer = ExtractDictionary(window, start, end);
    if (trailer.IsEmpty() || !TPdfSyntax::IsWellFormedDictionary(trailer)) return false;
    // A hybrid file: the stream that the trailer names belongs to this
    // section; its number is a position the edit keeps valid.
    if (const int stm = TPdfSyntax::FindKey(trailer, u"/XRefStm")) {
        const int digits = TPdfSyntax::SkipSpace(trailer, stm + 8);
        const int64_t value = ReadNumber(trailer, digits);
        if (IsNullInt64(value) || value == 0) return false;
        int width = 0;
        while (trailer[digits + width] >= u'0' && trailer[digits + width] <= u'9') ++width;
        PositionNumbers.push_back({position + start + digits - 1, width, value, width});
        int64_t ignored = -1;
        const TXrefStream::TResult result = ReadXrefStream(value, true, ignored);
        if (result == TXrefStream::TResult::Unsupported) UnsupportedXref = true;
        if (result != TXrefStream::TResult::Done) return false;
    }
    // The newest trailer that names the catalog wins.
    const int root = TPdfSyntax::FindKey(trailer, u"/Root");
    if (root != 0 && RootObjectNumber == 0) {
        const int64_t number = ReadNumber(trailer, root + 6);
        if (IsNullInt64(number) || number > std::numeric_limits<int32_t>::max()) return false;
        RootObjectNumber = static_cast<int32_t>(number);
    }
    previous = -1;
    const int prev = TPdfSyntax::FindKey(trailer, u"/Prev");
    if (prev == 0) return true;
    const int digits = prev + 6;
    const int64_t value = ReadNumber(trailer, digits);
    if (IsNullInt64(value)) return false;
    int width = 0;
    while (digits + width <= trailer.Length() && trailer[digits + width] >= u'0' && trailer[digits + width] <= u'9')
        ++width;
    PositionNumbers.push_back({position + start + digits - 1, width, value, width});
    previous = value;
    return true;
}

bool TPdfCatalogEditor::ReadXrefSubsection(int64_t& position) {
    const TBytes head = Window(position, kHeadWindow);
    int32_t p = 0;
    const int64_t first = ReadNumber(head, p);
    p = SkipWhitespace(head, p);
    const int64_t count = ReadNumber(head, p);
    const int32_t s = SkipWhitespace(head, p);
    if (IsNullInt64(first) || IsNullInt64(count) || IsNullInt(s)) return false;
    if (count > std::numeric_limits<int32_t>::max() / kEntrySize) return false;
    if (count > 0 && first + count - 1 > std::numeric_limits<int32_t>::max()) return false;
    const int64_t start = position + s;
    // Entries must lie inside the file; every entry owns its own 20 bytes,
    // which also bounds the memory that a crafted chain of sections can ask for.
    if (start + kEntrySize * count > Stream->Size()) return false;
    if (static_cast<int64_t>(Entries.size()) + count > Stream->Size() / 2 + 1024) return false;
    const uint8_t* lines = Stream->Memory() + start;
    for (int64_t k = 0; k < count; ++k) {
        TXrefEntry entry;
        entry.ObjectNumber = static_cast<int32_t>(first + k);
        entry.EntryPosition = start + kEntrySize * k;
        if (!ParseXrefEntry(entry, lines + kEntrySize * k)) return false;
        Entries.push_back(entry);
    }
    position = start + kEntrySize * count;
    return true;
}

bool TPdfCatalogEditor::ParseXrefEntry(TXrefEntry& entry, const uint8_t* line) {
    int64_t offset = 0;
    int64_t generation = 0;
    if (!ReadDigitsField(line, 10, offset) || !ReadDigitsField(line + 11, 5, generation)) return false;
    entry.Offset = offset;
    entry.Generation = static_cast<int32_t>(generation);
    entry.Kind = static_cast<char>(line[17]);
    return true;
}

bool TPdfCatalogEditor::LocateRootWithoutXrefTable(int64_t position) {
    const TBytes window = Window(position, ObjectWindow);
    const int32_t start = SkipLine(window, SkipWhitespace(window, 0));
    int32_t end = 0;
    const UnicodeString dictionary = ExtractDictionary(window, start, end);
    if (dictionary.IsEmpty()) return false;
    const int root = dictionary.Pos(u"/Root");
    if (root == 0) return false;
    const int64_t number = ReadNumber(dictionary, root + 6);
    if (IsNullInt64(number) || number <= 0 || number > std::numeric_limits<int32_t>::max()) return false;
    RootObjectNumber = static_cast<int32_t>(number);
    RootEntry.ObjectNumber = RootObjectNumber;
    const int r = FindChar(dictionary, root + 6, u'R');
    if (r == 0) return false;
    RootEntry.Offset = FindKeywordLine(dictionary.SubString(root + 6, r - (root + 6)) + u"obj");
    return RootEntry.Offset != 0;
}

std::optional<TXrefEntry> TPdfCatalogEditor::FindRootEntry() const {
    if (Entries.empty()) return RootEntry;
    return FindEntry(RootObjectNumber);
}

std::optional<TXrefEntry> TPdfCatalogEditor::FindEntry(int32_t objectNumber) const {
    // Sections run from the newest to the oldest: the newest section that
    // lists the object decides, and within it (a table and its stream) a
    // listing in use wins over a free one.
    for (size_t section = 0; section < std::max<size_t>(SectionStarts.size(), 1); ++section) {
        const size_t begin = SectionStarts.empty() ? 0 : SectionStarts[section];
        const size_t end = section + 1 < SectionStarts.size() ? SectionStarts[section + 1] : Entries.size();
        bool listed = false;
        for (size_t i = begin; i < end; ++i) {
            const TXrefEntry& entry = Entries[i];
            if (entry.ObjectNumber != objectNumber) continue;
            if (entry.Kind != 'f') return entry;
            listed = true;
        }
        if (listed) return std::nullopt;
    }
    return std::nullopt;
}

bool TPdfCatalogEditor::IsListed(int32_t objectNumber) const {
    return std::any_of(Entries.begin(), Entries.end(),
                       [&](const TXrefEntry& entry) { return entry.ObjectNumber == objectNumber; });
}

// Classic entries name a position unless free; a stream's rows only when of
// type 1 (in use, not compressed).
bool TPdfCatalogEditor::NamesPosition(const TXrefEntry& entry) {
    return entry.EntryPosition >= 0 ? entry.Kind != 'f' : entry.Kind == 'n';
}
