// The edit itself: the new catalog text, the reading direction, moving the
// bytes behind a replaced dictionary and keeping every position number valid.

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "foundation/NullValues.h"
#include "foundation/SaveByTempFile.h"
#include "pdf/PdfCatalogEditor.h"
#include "pdf/PdfSyntax.h"
#include "platform/FileStream.h"
#include "platform/PlainFile.h"

using orvik::IsNullInt;

namespace {

// Ten-digit entry fields hold offsets below this.
constexpr int64_t kOffsetLimit = 10'000'000'000;
// The most digits a position number can gain while the others grow.
constexpr int64_t kNumberGrowth = 20;

UnicodeString PageModeText(TViewPageMode mode) {
    switch (mode) {
        case TViewPageMode::PageOutlines: return u"/PageMode/UseOutlines";
        case TViewPageMode::PageThumbs: return u"/PageMode/UseThumbs";
        default: return {};
    }
}

UnicodeString PageLayoutText(TViewPageLayout layout) {
    switch (layout) {
        case TViewPageLayout::Page: return u"/PageLayout/SinglePage";
        case TViewPageLayout::PageTwo: return u"/PageLayout/TwoPageLeft";
        case TViewPageLayout::PageTwoCover: return u"/PageLayout/TwoPageRight";
        case TViewPageLayout::Column: return u"/PageLayout/OneColumn";
        case TViewPageLayout::ColumnTwo: return u"/PageLayout/TwoColumnLeft";
        case TViewPageLayout::ColumnTwoCover: return u"/PageLayout/TwoColumnRight";
        default: return {};
    }
}

UnicodeString DirectionText(TViewDirection direction) {
    switch (direction) {
        case TViewDirection::LeftToRight: return u"/Direction/L2R";
        case TViewDirection::RightToLeft: return u"/Direction/R2L";
        default: return {};
    }
}

// The dictionary text with addition right after its opening "<<".
UnicodeString InsertAfterOpening(const UnicodeString& dictionary, const UnicodeString& addition) {
    const int open = TPdfSyntax::DictionaryOpening(dictionary);
    return dictionary.SubString(1, open + 1) + addition + dictionary.SubString(open + 2, dictionary.Length());
}

bool Overlaps(int64_t begin, int64_t end, int64_t otherBegin, int64_t otherEnd) {
    return begin < otherEnd && otherBegin < end;
}

}  // namespace

bool TPdfCatalogEditor::ApplyViewSettings(TViewPageMode mode, TViewPageLayout layout, TViewDirection direction) {
    Refusal = {};
    // The loaded bytes may be those of an earlier edit: searched afresh.
    SignatureName.reset();
    try {
        // A linearized file stays one where the edit leaves every object
        // where it was: its hints, its first-page table and its stated
        // length then all stay true. Dictionaries that come out shorter are
        // padded with blanks to keep their places.
        bool done = false;
        bool kept = false;
        if (ClaimsLinearization()) {
            done = Apply(mode, layout, direction, TLength::KeepPlaces);
            kept = done && KeepsLinearization();
            if (!kept) {
                File.DropSplices();
                Refusal = {};
            }
        }
        // Otherwise it would keep claiming to be linearized while its length
        // matches its linearization dictionary, with hints that no longer
        // fit; with one blank more in the catalog every reader takes it as
        // the plain file it has become. Decided before the first byte is
        // written.
        if (!kept) {
            done = Apply(mode, layout, direction, TLength::AsItComes);
            if (done && StaysLinearized()) {
                File.DropSplices();
                done = Apply(mode, layout, direction, TLength::OneMore);
                if (done && StaysLinearized()) {
                    File.DropSplices();
                    done = false;
                }
            }
        }
        if (done) WriteXrefOffsets();
        if (!done && !Refusal) Refuse(TPdfRefusalKind::MalformedObject, "the edit failed");
        if (!done) NoteHeaderPlace();
        return done;
    } catch (...) {
        // Replacements are kept beside the loaded bytes until the end, so
        // these still hold the loaded file.
        File.DropSplices();
        return RefuseCurrentException(TPdfRefusalKind::Unreadable);
    }
}

bool TPdfCatalogEditor::Apply(TViewPageMode mode, TViewPageLayout layout, TViewDirection direction, TLength length) {
    File.Materialize();
    LengthRule = length;
    PositionsMoved = false;
    OutlinesOpeningChanges = false;
    Entries.clear();
    PositionNumbers.clear();
    XrefStreams.clear();
    StreamRowCount = 0;
    SectionStarts.clear();
    ObjectStreams.clear();
    ObjectStreamsRead.clear();
    Encrypted = false;
    RootObjectNumber = 0;

    const TStartXref found = LocateStartXref();
    if (!found.Found) return Refuse(TPdfRefusalKind::NoStartXref, "no startxref in the last 1024 bytes");
    const std::string where = "startxref at " + std::to_string(found.DigitsPosition);
    if (!found.Number) return Refuse(TPdfRefusalKind::NoStartXref, where + " unreadable");
    if (found.Number->TooLarge) return RefuseBeyondLimit(where);
    const int64_t startXref = ReadStartXref();
    if (startXref == 0) return Refuse(TPdfRefusalKind::NoStartXref, where + " is 0, the file's start");
    if (startXref >= File.LoadedSize())
        return Refuse(TPdfRefusalKind::NoStartXref,
                      "startxref " + std::to_string(startXref) + " beyond the file's end");
    if (StartXrefDigits.Width > 0) PositionNumbers.push_back(StartXrefDigits);

    const TXrefChainResult chain = ReadXrefChain(startXref);
    if (chain == TXrefChainResult::Read) {
        if (Entries.empty() && StreamRowCount == 0)
            return Refuse(TPdfRefusalKind::NoCatalog, "no cross-reference entries");
        if (RootObjectNumber == 0) return Refuse(TPdfRefusalKind::NoCatalog, "no /Root in any trailer");
    } else {
        // The fallback keeps no offset but the final "startxref" valid: it
        // serves only a file whose cross-reference data was not found at
        // all. A chain broken behind a read section, or a stream that a
        // wrong "startxref" misses, would be left with stale offsets.
        if (chain == TXrefChainResult::Unusable) return false;
        if (IsXrefStreamDictionary(FallbackDictionary(startXref))) return false;
        // Should the text search fail too, both reasons are told.
        const TPdfRefusal xrefRefusal = Refusal;
        Refusal = {};
        Entries.clear();
        XrefStreams.clear();
        StreamRowCount = 0;
        SectionStarts.clear();
        PositionNumbers.resize(StartXrefDigits.Width > 0 ? 1 : 0);
        RootObjectNumber = 0;
        if (!LocateRootWithoutXrefTable(startXref)) {
            if (xrefRefusal) Refusal = {xrefRefusal.Kind, xrefRefusal.Text + "; text search: " + Refusal.Text};
            return false;
        }
    }

    const std::optional<TXrefEntry> root = FindRootEntry();
    if (!root || (root->Kind != TXrefEntryKind::InUse && root->Kind != TXrefEntryKind::Compressed))
        return RefuseCatalogEntry(root);
    if (!RuleOutSignatures(*root)) return false;
    if (NeedsObjectStreams(*root)) return ApplyInObjectStreams(mode, layout, direction, *root);
    if (LengthRule == TLength::KeepPlaces) NoteOutlinesOpening(*root, mode);
    int64_t catalogPosition = 0;
    int32_t catalogOldLength = 0;
    UnicodeString catalog = BuildCatalogText(mode, layout, *root, catalogPosition, catalogOldLength);
    if (catalog.IsEmpty()) return false;

    TXrefEntry viewerPreferences;
    catalog = ApplyDirection(catalog, direction, viewerPreferences);
    if (catalog.IsEmpty()) return false;
    if (!RegionIsUntouched(root->Offset, catalogPosition + catalogOldLength)) return RefuseOverlap("catalog", *root);

    // Everything that could fail is checked before the first byte changes.
    int64_t growth = std::max(0, catalog.Length() - catalogOldLength);
    const bool separate = viewerPreferences.ObjectNumber > 0;
    if (separate) {
        int64_t position = 0;
        int32_t oldLength = 0;
        const UnicodeString text = DirectionObjectText(direction, viewerPreferences, position, oldLength);
        if (text.IsEmpty()) return false;
        const int64_t catalogEnd = catalogPosition + catalogOldLength;
        if (Overlaps(viewerPreferences.Offset, position + oldLength, root->Offset, catalogEnd) ||
            !RegionIsUntouched(viewerPreferences.Offset, position + oldLength))
            return RefuseOverlap("viewer preferences", viewerPreferences);
        growth += std::max(0, text.Length() - oldLength);
    }
    if (LengthRule == TLength::OneMore) {
        catalog = catalog.SubString(1, catalog.Length() - 2) + u" >>";
        ++growth;
    }
    if (LengthRule == TLength::KeepPlaces) catalog = PaddedTo(catalog, catalogOldLength);
    if (!OffsetsStayInRange(growth))
        return Refuse(TPdfRefusalKind::TooLarge, "offsets would reach 10000000000, more than ten digits hold");

    if (separate && viewerPreferences.Offset > root->Offset)
        viewerPreferences.Offset += catalog.Length() - catalogOldLength;
    ReplaceDictionary(catalog, *root, catalogPosition, catalogOldLength);
    if (separate && !ApplyDirectionToObject(direction, viewerPreferences)) {
        File.DropSplices();
        return false;
    }
    if (!KeepPositionsValid(LengthRule != TLength::AsItComes)) {
        File.DropSplices();
        return false;
    }
    return true;
}

UnicodeString TPdfCatalogEditor::PaddedTo(const UnicodeString& dictionary, int length) {
    if (dictionary.Length() >= length) return dictionary;
    return dictionary.SubString(1, dictionary.Length() - 2) +
           UnicodeString(std::u16string(static_cast<size_t>(length - dictionary.Length()), u' ')) + u">>";
}

// What a reader of a linearized file expects of the first page depends on
// the catalog in one way: with outlines, a page mode that opens them puts
// them in the first page's part. A change of that is a change of layout.
void TPdfCatalogEditor::NoteOutlinesOpening(const TXrefEntry& root, TViewPageMode mode) {
    int64_t position = 0;
    const UnicodeString catalog = LocateDictionary(root, position);
    if (catalog.IsEmpty() || TPdfSyntax::FindKey(catalog, u"/Outlines") == 0) return;
    const int key = TPdfSyntax::FindKey(catalog, u"/PageMode");
    const int value = key == 0 ? 0 : TPdfSyntax::ValueAfterKey(catalog, key);
    // A value that is not a name (a reference) cannot be told: a change.
    if (key != 0 && (value > catalog.Length() || catalog[value] != u'/')) {
        OutlinesOpeningChanges = true;
        return;
    }
    const bool opened = key != 0 && TPdfSyntax::IsName(catalog, value, u"/UseOutlines");
    OutlinesOpeningChanges = opened != (mode == TViewPageMode::PageOutlines);
}

bool TPdfCatalogEditor::KeepsLinearization() const {
    return File.EditedSize() == File.LoadedSize() && !PositionsMoved && !OutlinesOpeningChanges;
}

bool TPdfCatalogEditor::RefuseCatalogEntry(const std::optional<TXrefEntry>& root) {
    const std::string object = "catalog (object " + std::to_string(RootObjectNumber) + ")";
    if (!root)
        return Refuse(TPdfRefusalKind::NoCatalog, object + " not listed in use by the newest section listing it");
    return Refuse(TPdfRefusalKind::BrokenXref, object + " listed with an unknown entry type");
}

bool TPdfCatalogEditor::RefuseOverlap(const char* what, const TXrefEntry& entry) {
    return Refuse(TPdfRefusalKind::MalformedObject,
                  std::string(what) + " (object " + std::to_string(entry.ObjectNumber) + " at " +
                      std::to_string(entry.Offset) + ") overlaps another object or numbers the edit rewrites");
}

// Nothing that the edit rewrites may lie inside a dictionary it replaces,
// and no object may start inside one.
bool TPdfCatalogEditor::RegionIsUntouched(int64_t begin, int64_t end) const {
    for (const TXrefEntry& entry : Entries) {
        const bool line = entry.Source == TXrefEntrySource::TableLine;
        if (line && Overlaps(entry.EntryPosition, entry.EntryPosition + 20, begin, end)) return false;
        if (NamesPosition(entry) && entry.Offset > begin && entry.Offset < end) return false;
    }
    for (const TPositionNumber& number : PositionNumbers) {
        if (Overlaps(number.Position, number.Position + number.Width, begin, end)) return false;
        if (number.NamesPosition && number.Value > begin && number.Value < end) return false;
    }
    for (const TXrefStreamRecord& record : XrefStreams) {
        if (Overlaps(record.DataPosition, record.DataPosition + record.DataLength, begin, end)) return false;
        for (int64_t row = 0; row < record.Data.RowCount(); ++row) {
            const TXrefStreamRow fields = record.Data.Row(row);
            if (fields.Type == 1 && fields.Field2 > begin && fields.Field2 < end) return false;
        }
    }
    return true;
}

bool TPdfCatalogEditor::OffsetsStayInRange(int64_t growth) const {
    const int64_t reserve = growth + kNumberGrowth * static_cast<int64_t>(PositionNumbers.size() + 1);
    if (File.LoadedSize() + reserve >= kOffsetLimit) return false;
    return std::none_of(Entries.begin(), Entries.end(), [&](const TXrefEntry& entry) {
        return entry.Source == TXrefEntrySource::TableLine && entry.Kind != TXrefEntryKind::Free &&
               entry.Offset + reserve >= kOffsetLimit;
    });
}

UnicodeString TPdfCatalogEditor::LocateDictionary(const TXrefEntry& entry, int64_t& dictionaryPosition) {
    if (entry.Kind == TXrefEntryKind::Compressed) return CompressedDictionary(entry, dictionaryPosition);
    const TBytes window = Window(entry.Offset, ObjectWindow);
    const std::string where = "object " + std::to_string(entry.ObjectNumber) + " at " + std::to_string(entry.Offset);
    // The header must name the object and generation the entry stands for
    // (a file without cross-reference data has only the object's number).
    const bool listed = !Entries.empty() || !XrefStreams.empty();
    const int64_t generation = listed ? entry.Generation : -1;
    const int32_t start = DictionaryAfterHeader(window, entry.ObjectNumber, generation);
    if (IsNullInt(start)) {
        Refuse(TPdfRefusalKind::MalformedObject, where + ": header is not \"" + std::to_string(entry.ObjectNumber) +
                                                     (listed ? " " + std::to_string(generation) : " G") +
                                                     " obj\" followed by a dictionary");
        return {};
    }
    const UnicodeString dictionary = DictionaryAt(window, entry.Offset, start);
    if (dictionary.IsEmpty() || !TPdfSyntax::IsWellFormedDictionary(dictionary)) {
        Refuse(TPdfRefusalKind::MalformedObject, where + ": dictionary not well formed");
        return {};
    }
    dictionaryPosition = entry.Offset + start;
    return dictionary;
}

UnicodeString TPdfCatalogEditor::BuildCatalogText(TViewPageMode mode, TViewPageLayout layout, const TXrefEntry& entry,
                                                  int64_t& dictionaryPosition, int32_t& oldLength) {
    UnicodeString text = LocateDictionary(entry, dictionaryPosition);
    if (text.IsEmpty()) return {};
    oldLength = text.Length();
    // The first occurrence of either key marks the place: every occurrence
    // goes below, and none stands before it.
    const std::vector<int> pageModes = TPdfSyntax::FindKeys(text, u"/PageMode");
    const std::vector<int> pageLayouts = TPdfSyntax::FindKeys(text, u"/PageLayout");
    const int pageMode = pageModes.empty() ? 0 : pageModes.front();
    const int pageLayout = pageLayouts.empty() ? 0 : pageLayouts.front();
    int insertion = pageMode == 0 ? pageLayout : pageLayout == 0 ? pageMode : std::min(pageMode, pageLayout);
    if (insertion == 0) {
        const int pages = TPdfSyntax::FindKey(text, u"/Pages");
        if (pages == 0) {
            Refuse(TPdfRefusalKind::NoCatalog, "object " + std::to_string(entry.ObjectNumber) + " at " +
                                                   std::to_string(entry.Offset) +
                                                   ": no /Pages, /PageMode or /PageLayout");
            return {};
        }
        int64_t number = 0;
        int r = 0;
        if (TPdfSyntax::ReadReference(text, TPdfSyntax::ValueAfterKey(text, pages), number, r))
            insertion = r + 1;
        else
            insertion = TPdfSyntax::DictionaryOpening(text) + 2;
    }
    // Both removals start at or after the insertion point, which so keeps
    // marking the same place.
    text = RemoveEntry(text, u"/PageMode");
    text = RemoveEntry(text, u"/PageLayout");
    const UnicodeString addition = PageModeText(mode) + PageLayoutText(layout);
    return text.SubString(1, insertion - 1) + addition + text.SubString(insertion, text.Length());
}

UnicodeString TPdfCatalogEditor::RemoveEntry(const UnicodeString& text, const UnicodeString& key) {
    // The value goes with its key whatever it is (name, reference, number,
    // string, array, dictionary): a key left alone would break the dictionary.
    // A key written twice goes twice, so that no stale value is left to win.
    // One walk finds them all, so that a key written many times costs no
    // more than a long dictionary.
    UnicodeString result;
    int from = 1;
    for (const int at : TPdfSyntax::FindKeys(text, key)) {
        const int end = TPdfSyntax::SkipValue(text, TPdfSyntax::ValueAfterKey(text, at));
        if (end == 0) break;
        result += text.SubString(from, at - from);
        from = end;
    }
    return result + text.SubString(from, text.Length() - from + 1);
}

UnicodeString TPdfCatalogEditor::ApplyDirection(const UnicodeString& catalog, TViewDirection direction,
                                                TXrefEntry& viewerPreferences) {
    const UnicodeString addition = DirectionText(direction);
    viewerPreferences.ObjectNumber = 0;
    static const UnicodeString kKey = u"/ViewerPreferences";
    const int at = TPdfSyntax::FindKey(catalog, kKey);
    if (at == 0) return catalog.SubString(1, catalog.Length() - 2) + kKey + u"<<" + addition + u">>>>";
    const int value = TPdfSyntax::ValueAfterKey(catalog, at);
    if (value + 1 <= catalog.Length() && catalog[value] == u'<' && catalog[value + 1] == u'<') {
        const int end = TPdfSyntax::SkipValue(catalog, value);
        const UnicodeString inline_ = catalog.SubString(value, end - value);
        if (end == 0 || !TPdfSyntax::IsWellFormedDictionary(inline_)) {
            Refuse(TPdfRefusalKind::MalformedObject, "the catalog's /ViewerPreferences dictionary is not well formed");
            return {};
        }
        return catalog.SubString(1, value - 1) + InsertAfterOpening(RemoveEntry(inline_, u"/Direction"), addition) +
               catalog.SubString(end, catalog.Length());
    }
    // A value that readers take as null gives way to a dictionary of its own.
    const auto replaced = [&](int end) {
        return catalog.SubString(1, value - 1) + u"<<" + addition + u">>" + catalog.SubString(end, catalog.Length());
    };
    const int end = TPdfSyntax::SkipValue(catalog, value);
    if (end != 0 && catalog.SubString(value, end - value) == u"null") return replaced(end);
    int64_t number = 0;
    int64_t generation = 0;
    int r = 0;
    if (!TPdfSyntax::ReadReference(catalog, value, number, generation, r) ||
        number > std::numeric_limits<int32_t>::max()) {
        Refuse(TPdfRefusalKind::MalformedObject,
               "the catalog's /ViewerPreferences is neither a dictionary nor a reference");
        return {};
    }
    if (!LocateViewerPreferences(catalog.SubString(value, r - value), static_cast<int32_t>(number), generation,
                                 viewerPreferences))
        return {};
    return viewerPreferences.ObjectNumber == 0 ? replaced(r + 1) : catalog;
}

// The object that the reference (its text up to the "R") names, through
// the newest entries; its object number 0 when the reference stands for
// null. Only a file without cross-reference data has its object found by a
// text search: the last line that holds exactly its header.
bool TPdfCatalogEditor::LocateViewerPreferences(const UnicodeString& reference, int32_t number, int64_t generation,
                                                TXrefEntry& viewerPreferences) {
    const std::string object = "viewer preferences (object " + std::to_string(number) + ")";
    viewerPreferences = {};
    viewerPreferences.ObjectNumber = 0;
    if (number == 0) return true;
    if (Entries.empty() && XrefStreams.empty()) {
        viewerPreferences.ObjectNumber = number;
        viewerPreferences.Offset = FindKeywordLine(reference + u"obj");
        if (viewerPreferences.Offset == 0) return Refuse(TPdfRefusalKind::NoCatalog, object + " not found");
        return true;
    }
    const std::optional<TXrefEntry> entry = ResolveReference(number, generation);
    if (!entry) return true;
    // One inside an object stream is edited with its stream.
    if (entry->Kind != TXrefEntryKind::InUse && entry->Kind != TXrefEntryKind::Compressed)
        return Refuse(TPdfRefusalKind::BrokenXref, object + " listed with an unknown entry type");
    viewerPreferences = *entry;
    return true;
}

UnicodeString TPdfCatalogEditor::DirectionObjectText(TViewDirection direction, const TXrefEntry& viewerPreferences,
                                                     int64_t& dictionaryPosition, int32_t& oldLength) {
    const UnicodeString text = LocateDictionary(viewerPreferences, dictionaryPosition);
    if (text.IsEmpty()) return {};
    oldLength = text.Length();
    const UnicodeString edited = InsertAfterOpening(RemoveEntry(text, u"/Direction"), DirectionText(direction));
    return LengthRule == TLength::KeepPlaces ? PaddedTo(edited, oldLength) : edited;
}

bool TPdfCatalogEditor::ApplyDirectionToObject(TViewDirection direction, const TXrefEntry& viewerPreferences) {
    if (viewerPreferences.ObjectNumber <= 0) return true;
    int64_t position = 0;
    int32_t oldLength = 0;
    const UnicodeString text = DirectionObjectText(direction, viewerPreferences, position, oldLength);
    if (text.IsEmpty()) return false;
    ReplaceDictionary(text, viewerPreferences, position, oldLength);
    return true;
}

void TPdfCatalogEditor::ReplaceDictionary(const UnicodeString& text, const TXrefEntry& entry,
                                          int64_t dictionaryPosition, int32_t oldLength) {
    ShiftPositions(entry.Offset, text.Length() - oldLength);
    File.AddSplice(dictionaryPosition, oldLength, text.ToBytes());
}

void TPdfCatalogEditor::WriteXrefOffset(TMemoryStream& stream, const TXrefEntry& entry) {
    uint8_t digits[10];
    FormatOffset(entry.Offset, digits);
    stream.SetPosition(entry.EntryPosition);
    stream.Write(digits, 10);
}

// Ten digits, zero-padded: what the "0000000000" number format prints for the
// offsets below 10^10 that the edit admits, without its cost per entry in a
// table of a hundred thousand entries.
void TPdfCatalogEditor::FormatOffset(int64_t offset, uint8_t* digits) {
    for (int i = 9; i >= 0; --i, offset /= 10) digits[i] = static_cast<uint8_t>('0' + offset % 10);
}

// The one place where a failed switch becomes a refusal. The save does not
// yet tell why it failed; the file loaded, looked at again, tells the one
// reason a user can act on: another program changed it since loading.
bool TPdfCatalogEditor::RefuseFailedCommit(const UnicodeString& path, orvik::TSaveFailure failure) {
    if (failure == orvik::TSaveFailure::Changed)
        return Refuse(TPdfRefusalKind::Changed, path.ToUtf8() + " is no longer the file the save started from");
    if (!File.OriginPath().IsEmpty()) {
        struct stat status {};
        if (!PathStatus(File.OriginPath(), status) || !(TFileIdentity::Of(status) == File.OriginIdentity()))
            return Refuse(TPdfRefusalKind::Changed,
                          File.OriginPath().ToUtf8() + " changed on disk after it was loaded");
    }
    return Refuse(TPdfRefusalKind::Unwritable, "the written file could not take the name " + path.ToUtf8());
}

bool TPdfCatalogEditor::SaveToFile(const UnicodeString& path) {
    Refusal = {};
    try {
        orvik::TSaveByTempFile save;
        // Saved over itself, the file must still be the version loaded.
        if (!File.OriginPath().IsEmpty()) save.SetLoadedFile(File.OriginPath(), File.OriginIdentity());
        if (!save.Prepare(path, false) || save.TempFile.IsEmpty())
            return Refuse(TPdfRefusalKind::Unwritable, "no temporary file can be made beside " + path.ToUtf8());
        try {
            TFileStream file(save.TempFile, fmCreate);
            File.WriteTo(file);
            file.Close();
        } catch (...) {
            save.Abort();
            return RefuseCurrentException(TPdfRefusalKind::Unwritable);
        }
        if (save.Commit(true)) return true;
        // The source is intact, so the edit can always be saved again.
        save.Abort();
        return RefuseFailedCommit(path, save.GetFailure());
    } catch (...) {
        return RefuseCurrentException(TPdfRefusalKind::Unwritable);
    }
}
