#include "pdf/CatalogEdit.h"

// The edit itself: the catalog found through the cross-reference data, the
// new catalog text, the reading direction, and the replaced dictionaries
// handed to the position book.

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "pdf/CatalogText.h"
#include "pdf/EnclosingObject.h"
#include "pdf/PdfDictionary.h"
#include "pdf/PdfLexer.h"
#include "pdf/PdfObjectWindow.h"
#include "pdf/PdfTextSearch.h"
#include "pdf/XrefReader.h"
#include "pdf/XrefStreamReader.h"

namespace {

bool Overlaps(int64_t begin, int64_t end, int64_t otherBegin, int64_t otherEnd) {
    return begin < otherEnd && otherBegin < end;
}

}  // namespace

TPdfRefusal TCatalogEdit::Plan(TViewPageMode mode, TViewPageLayout layout, TViewDirection direction, TLength length) {
    File.Materialize();
    LengthRule = length;
    Book.Begin(length == TLength::KeepPlaces);
    OutlinesOpeningChanges = false;
    Index.Clear();
    Objects.Clear();

    const TPdfResult<TXrefEntry> root = ReadCatalogEntry();
    if (!root) return root.Refusal();
    if (TPdfRefusal marked = Signatures.RuleOut(*root)) return marked;
    if (root->Kind == TXrefEntryKind::Compressed) return ApplyInObjectStreams(mode, layout, direction, *root);
    // The catalog as loaded, read once for all that follows (a catalog may
    // hold many keys).
    TPdfResult<TDictionaryEdit> loaded = LocateDictionary(*root);
    if (!loaded) return loaded.Refusal();
    if (NeedsObjectStreams(*root, *loaded)) return ApplyInObjectStreams(mode, layout, direction, *root);
    if (LengthRule == TLength::KeepPlaces) NoteOutlinesOpening(*loaded, mode);
    TPdfResult<TDictionaryEdit> catalog = EditedCatalog(mode, layout, *root, std::move(*loaded));
    if (!catalog) return catalog.Refusal();

    TPdfResult<TDirectedCatalog> directed = DirectedCatalog(catalog->Text, direction);
    if (!directed) return directed.Refusal();
    catalog->Text = std::move(directed->Text);
    std::optional<TXrefEntry>& viewerPreferences = directed->Preferences;
    const int64_t catalogEnd = catalog->Position + catalog->OldLength;
    if (!Book.RegionIsUntouched(root->Offset, catalogEnd)) return OverlapRefusal("catalog", *root);
    if (TPdfRefusal enclosed = EnclosureRefusal("catalog", *root)) return enclosed;

    // Everything that could fail is checked before the first byte changes.
    int64_t growth = std::max<int64_t>(0, static_cast<int64_t>(catalog->Text.size()) - catalog->OldLength);
    if (viewerPreferences) {
        const TPdfResult<TDictionaryEdit> preferences = DirectionObjectEdit(direction, *viewerPreferences);
        if (!preferences) return preferences.Refusal();
        const int64_t preferencesEnd = preferences->Position + preferences->OldLength;
        if (Overlaps(viewerPreferences->Offset, preferencesEnd, root->Offset, catalogEnd) ||
            !Book.RegionIsUntouched(viewerPreferences->Offset, preferencesEnd))
            return OverlapRefusal("viewer preferences", *viewerPreferences);
        if (TPdfRefusal enclosed = EnclosureRefusal("viewer preferences", *viewerPreferences)) return enclosed;
        growth += std::max<int64_t>(0, static_cast<int64_t>(preferences->Text.size()) - preferences->OldLength);
    }
    if (LengthRule == TLength::OneMore) {
        catalog->Text = CatalogText::OneByteLonger(catalog->Text);
        ++growth;
    }
    if (LengthRule == TLength::KeepPlaces) catalog->Text = CatalogText::PaddedTo(catalog->Text, catalog->OldLength);
    if (!Book.OffsetsStayInRange(growth))
        return {TPdfRefusalKind::TooLarge, "offsets would reach 10000000000, more than ten digits hold"};

    if (viewerPreferences && viewerPreferences->Offset > root->Offset)
        viewerPreferences->Offset += static_cast<int64_t>(catalog->Text.size()) - catalog->OldLength;
    ReplaceDictionary(*catalog, *root);
    if (viewerPreferences) {
        if (TPdfRefusal unread = ApplyDirectionToObject(direction, *viewerPreferences)) {
            File.DropSplices();
            return unread;
        }
    }
    if (TPdfRefusal unsettled = Book.Settle(LengthRule != TLength::AsItComes)) {
        File.DropSplices();
        return unsettled;
    }
    return {};
}

TPdfResult<TXrefEntry> TCatalogEdit::ReadCatalogEntry() {
    TXrefReader reader(File, Index);
    const TPdfResult<int64_t> startXref = reader.ReadStartXref();
    if (!startXref) return startXref.Refusal();
    const TXrefReader::TChainRead chain = reader.ReadChain(*startXref);
    if (chain.Outcome == TXrefReader::TChain::Read) {
        if (Index.Entries.empty() && Index.StreamRows == 0)
            return TPdfRefusal{TPdfRefusalKind::NoCatalog, "no cross-reference entries"};
        if (Index.Root == 0) return TPdfRefusal{TPdfRefusalKind::NoCatalog, "no /Root in any trailer"};
        const std::optional<TXrefEntry> root = Index.Find(Index.Root);
        if (!root || (root->Kind != TXrefEntryKind::InUse && root->Kind != TXrefEntryKind::Compressed))
            return CatalogEntryRefusal(root);
        return *root;
    }
    // The text search keeps no offset but the final "startxref" valid: it
    // serves only a file whose cross-reference data was not found at all. A
    // chain broken behind a read section, or a stream that a wrong
    // "startxref" misses, would be left with stale offsets.
    if (chain.Outcome == TXrefReader::TChain::Unusable) return chain.Refusal;
    const std::optional<PdfTextSearch::TPlacedDictionary> named = PdfTextSearch::DictionaryOnNextLine(File, *startXref);
    if (named && TXrefStreamReader::IsXrefStreamDictionary(TPdfDictionary(named->Text))) return chain.Refusal;
    const TPositionNumber final = Index.Numbers.front();
    const bool encrypted = Index.Encrypted;
    Index.Clear();
    Index.Numbers.push_back(final);
    Index.Encrypted = encrypted;
    const TPdfResult<PdfTextSearch::TSearchedCatalog> found = PdfTextSearch::LocateCatalog(File, *startXref);
    if (!found) {
        // Should the text search fail too, both reasons are told.
        TPdfRefusal both = chain.Refusal;
        both.Text += "; text search: " + found.Refusal().Text;
        return both;
    }
    // The edited file must lead to the same catalog: nothing the edit
    // replaces may change the dictionary that named it.
    const PdfTextSearch::TPlacedDictionary& trailer = found->Trailer;
    Index.SearchedTrailer = {trailer.Position, trailer.Position + static_cast<int64_t>(trailer.Text.size())};
    return found->Entry;
}

// What a reader of a linearized file expects of the first page depends on
// the catalog in one way: with outlines, a page mode that opens them puts
// them in the first page's part. A change of that is a change of layout.
void TCatalogEdit::NoteOutlinesOpening(const TDictionaryEdit& located, TViewPageMode mode) {
    const std::string_view catalog = located.Text;
    const TPdfDictionary keys(catalog);
    if (!keys.Find("/Outlines")) return;
    const std::optional<TPdfDictionary::TKey> key = keys.Find("/PageMode");
    const TPdfLexer lexer(catalog);
    // A value that is not a name (a reference) cannot be told: a change.
    if (key && lexer.At(key->Value) != '/') {
        OutlinesOpeningChanges = true;
        return;
    }
    const bool opened = key && lexer.IsName(key->Value, "/UseOutlines");
    OutlinesOpeningChanges = opened != (mode == TViewPageMode::PageOutlines);
}

bool TCatalogEdit::HintsStillMatch() const {
    return File.EditedSize() == File.LoadedSize() && !Book.NamedPositionsMoved() && !OutlinesOpeningChanges;
}

TPdfRefusal TCatalogEdit::CatalogEntryRefusal(const std::optional<TXrefEntry>& root) const {
    const TPdfPlace catalog{"catalog object", Index.Root, std::nullopt};
    if (!root)
        return TPdfRefusal::At(TPdfRefusalKind::NoCatalog, catalog,
                               "not listed in use by the newest section listing it");
    return TPdfRefusal::At(TPdfRefusalKind::BrokenXref, catalog, "listed with an unknown entry type");
}

TPdfRefusal TCatalogEdit::OverlapRefusal(const char* what, const TXrefEntry& entry) {
    return TPdfRefusal::At(TPdfRefusalKind::MalformedObject, {what, entry.ObjectNumber, entry.Offset},
                           "overlaps another object or numbers the edit rewrites");
}

// Rewritten inside another object, the object would change that one too
// (a stream's data, and its /Length no longer true).
TPdfRefusal TCatalogEdit::EnclosureRefusal(const char* what, const TXrefEntry& entry) const {
    if (Index.IsEmpty()) return {};
    const std::optional<TXrefEntry> around = EnclosingObject::Around(File, Index, entry.Offset);
    if (!around) return {};
    return TPdfRefusal::At(TPdfRefusalKind::MalformedObject, {what, entry.ObjectNumber, entry.Offset},
                           "lies inside object " + std::to_string(around->ObjectNumber) + " at " +
                               std::to_string(around->Offset) + ", where readers read that object's bytes");
}

bool TCatalogEdit::HoldsNull(const TXrefEntry& entry) {
    if (entry.Kind == TXrefEntryKind::Compressed) {
        // Only looked at: an object that cannot be read here is refused
        // where the edit reads it for good.
        if (Index.Encrypted) return false;
        const TPdfResult<std::string> value = Objects.ObjectText(entry);
        return value && *value == "null";
    }
    const TSplicedFile::TBytes window = File.Window(entry.Offset, PdfLimits::ObjectWindow);
    const int64_t generation = Index.IsEmpty() ? -1 : entry.Generation;
    const std::optional<size_t> value = PdfObjectWindow::ValueAfterHeader(window, entry.ObjectNumber, generation);
    const TPdfLexer lexer(window);
    return value && lexer.HasAt(*value, "null") && !PdfChars::IsRegular(lexer.At(*value + 4));
}

TPdfResult<TCatalogEdit::TDictionaryEdit> TCatalogEdit::LocateAnywhere(const TXrefEntry& entry,
                                                                       const TPdfRefusal& unreadable) {
    if (entry.Kind != TXrefEntryKind::Compressed) return LocateDictionary(entry);
    std::optional<TCompressedObjects::TDictionary> dictionary = Objects.Dictionary(entry);
    if (!dictionary) return unreadable;
    const auto length = static_cast<int32_t>(dictionary->Text.size());
    return TDictionaryEdit{dictionary->Position, length, std::move(dictionary->Text)};
}

TPdfResult<TCatalogEdit::TDictionaryEdit> TCatalogEdit::LocateDictionary(const TXrefEntry& entry) {
    const TSplicedFile::TBytes window = File.Window(entry.Offset, PdfLimits::ObjectWindow);
    const TPdfPlace where{"object", entry.ObjectNumber, entry.Offset};
    // The header must name the object and generation the entry stands for
    // (a file without cross-reference data has only the object's number).
    const bool listed = !Index.IsEmpty();
    const int64_t generation = listed ? entry.Generation : -1;
    const std::optional<size_t> start = PdfObjectWindow::DictionaryAfterHeader(window, entry.ObjectNumber, generation);
    if (!start)
        return TPdfRefusal::At(TPdfRefusalKind::MalformedObject, where,
                               "header is not \"" + std::to_string(entry.ObjectNumber) +
                                   (listed ? " " + std::to_string(generation) : " G") +
                                   " obj\" followed by a dictionary");
    const std::string dictionary = PdfObjectWindow::DictionaryAt(File, window, entry.Offset, start);
    if (dictionary.empty() || !TPdfDictionary(dictionary).IsWellFormed())
        return TPdfRefusal::At(TPdfRefusalKind::MalformedObject, where, "dictionary not well formed");
    const auto length = static_cast<int32_t>(dictionary.size());
    return TDictionaryEdit{entry.Offset + static_cast<int64_t>(*start), length, dictionary};
}

TPdfResult<TCatalogEdit::TDictionaryEdit> TCatalogEdit::EditedCatalog(TViewPageMode mode, TViewPageLayout layout,
                                                                      const TXrefEntry& entry,
                                                                      TDictionaryEdit catalog) {
    std::optional<std::string> edited = CatalogText::BuildCatalogText(catalog.Text, mode, layout);
    if (!edited)
        return TPdfRefusal::At(TPdfRefusalKind::NoCatalog, {"object", entry.ObjectNumber, entry.Offset},
                               "no /Pages: no document catalog");
    catalog.Text = std::move(*edited);
    return catalog;
}

TPdfResult<TCatalogEdit::TDirectedCatalog> TCatalogEdit::DirectedCatalog(std::string_view catalog,
                                                                         TViewDirection direction) {
    using TOutcome = CatalogText::TDirectionEdit::TOutcome;
    CatalogText::TDirectionEdit edit = CatalogText::ApplyDirection(catalog, direction);
    switch (edit.Outcome) {
        case TOutcome::Edited: return TDirectedCatalog{std::move(edit.Text), std::nullopt};
        case TOutcome::NotWellFormed:
            return TPdfRefusal{TPdfRefusalKind::MalformedObject,
                               "the catalog's /ViewerPreferences dictionary is not well formed"};
        case TOutcome::NotDictionary:
            return TPdfRefusal{TPdfRefusalKind::MalformedObject,
                               "the catalog's /ViewerPreferences is neither a dictionary nor a reference"};
        case TOutcome::InObject: break;
    }
    return DirectedByReference(edit);
}

// The object that the reference names, through the newest entries; a
// reference that stands for null (to no object in use, or to an object
// that is null) gives way to a dictionary in the catalog.
// Only a file without cross-reference data has its object found by a text
// search: the last line that holds exactly its header (the reference's text
// up to the "R", and "obj").
TPdfResult<TCatalogEdit::TDirectedCatalog> TCatalogEdit::DirectedByReference(CatalogText::TDirectionEdit& edit) {
    const auto number = static_cast<int32_t>(edit.Reference.Number);
    const TPdfPlace object{"viewer preferences object", number, std::nullopt};
    const TDirectedCatalog null{std::move(edit.WithoutReference), std::nullopt};
    if (number == 0) return null;
    TXrefEntry preferences;
    if (Index.IsEmpty()) {
        const std::optional<int64_t> header = PdfTextSearch::FindHeaderLine(File, edit.ReferenceText + "obj");
        if (!header) return TPdfRefusal::At(TPdfRefusalKind::NoCatalog, object, "not found");
        preferences.ObjectNumber = number;
        preferences.Offset = *header;
        if (HoldsNull(preferences)) return null;
        return TDirectedCatalog{std::move(edit.Text), preferences};
    }
    const std::optional<TXrefEntry> entry = Index.Resolve(number, edit.Reference.Generation);
    if (!entry) return null;
    // One inside an object stream is edited with its stream.
    if (entry->Kind != TXrefEntryKind::InUse && entry->Kind != TXrefEntryKind::Compressed)
        return TPdfRefusal::At(TPdfRefusalKind::BrokenXref, object, "listed with an unknown entry type");
    if (HoldsNull(*entry)) return null;
    return TDirectedCatalog{std::move(edit.Text), *entry};
}

TPdfResult<TCatalogEdit::TDictionaryEdit> TCatalogEdit::DirectionObjectEdit(TViewDirection direction,
                                                                            const TXrefEntry& viewerPreferences) {
    TPdfResult<TDictionaryEdit> preferences = LocateAnywhere(
        viewerPreferences, TPdfRefusal::At(TPdfRefusalKind::MalformedObject,
                                           {"viewer preferences", viewerPreferences.ObjectNumber, std::nullopt},
                                           "not a well-formed dictionary"));
    if (!preferences) return preferences;
    const std::string edited = CatalogText::DirectionDictionary(preferences->Text, direction);
    preferences->Text =
        LengthRule == TLength::KeepPlaces ? CatalogText::PaddedTo(edited, preferences->OldLength) : edited;
    return preferences;
}

TPdfRefusal TCatalogEdit::ApplyDirectionToObject(TViewDirection direction, const TXrefEntry& viewerPreferences) {
    const TPdfResult<TDictionaryEdit> preferences = DirectionObjectEdit(direction, viewerPreferences);
    if (!preferences) return preferences.Refusal();
    ReplaceDictionary(*preferences, viewerPreferences);
    return {};
}

void TCatalogEdit::ReplaceDictionary(const TDictionaryEdit& edit, const TXrefEntry& entry) {
    Book.Replace(entry.Offset, edit.Position, edit.OldLength, edit.Text);
}
