#include "pdf/CatalogEdit.h"

// Objects inside object streams: a catalog or viewer-preferences dictionary
// that sits in a compressed object stream is edited by rewriting that stream
// in place. The stream's data is decoded, the object's text replaced, the
// header's offsets and /First brought in line, the data encoded again with
// the stream's own filter and put back as one piece; /Length follows, and
// every later position moves exactly as behind a replaced dictionary.

#include <algorithm>
#include <limits>
#include <string>

#include "pdf/CatalogText.h"
#include "pdf/PdfDictionary.h"
#include "pdf/PdfLexer.h"

// True when the catalog, or the separate viewer-preferences object it names,
// sits inside an object stream.
bool TCatalogEdit::NeedsObjectStreams(const TXrefEntry& root, const TDictionaryEdit& located) const {
    if (root.Kind == TXrefEntryKind::Compressed) return true;
    if (root.Kind != TXrefEntryKind::InUse) return false;
    const std::string_view catalog = located.Text;
    const std::optional<TPdfDictionary::TKey> key = TPdfDictionary(catalog).Find("/ViewerPreferences");
    const std::optional<TPdfReference> reference = key ? TPdfLexer(catalog).ReferenceAt(key->Value) : std::nullopt;
    if (!reference || reference->Number <= 0 || reference->Number > std::numeric_limits<int32_t>::max()) return false;
    const std::optional<TXrefEntry> preferences =
        Index.Resolve(static_cast<int32_t>(reference->Number), reference->Generation);
    return preferences && preferences->Kind == TXrefEntryKind::Compressed;
}

TPdfRefusal TCatalogEdit::ApplyInObjectStreams(TViewPageMode mode, TViewPageLayout layout, TViewDirection direction,
                                               const TXrefEntry& root) {
    const TPdfPlace catalogName{"catalog", root.ObjectNumber, std::nullopt};
    if (root.Kind == TXrefEntryKind::Compressed)
        if (TPdfRefusal refused = Objects.LoadForEdit(root, "catalog")) return refused;
    TPdfResult<TDictionaryEdit> loaded = LocateAnywhere(
        root,
        TPdfRefusal::At(TPdfRefusalKind::MalformedObject, catalogName, "not a well-formed dictionary with /Pages"));
    if (!loaded) return loaded.Refusal();
    if (LengthRule == TLength::KeepPlaces) NoteOutlinesOpening(*loaded, mode);
    TPdfResult<TDictionaryEdit> edited = EditedCatalog(mode, layout, root, std::move(*loaded));
    if (!edited) return edited.Refusal();
    const int64_t catalogAt = edited->Position;
    const int32_t catalogOldLength = edited->OldLength;
    TPdfResult<TDirectedCatalog> directed = DirectedCatalog(edited->Text, direction);
    if (!directed) return directed.Refusal();
    std::string catalog = std::move(directed->Text);
    const std::optional<TXrefEntry>& preferences = directed->Preferences;
    if (preferences && preferences->ObjectNumber == root.ObjectNumber)
        return TPdfRefusal::At(TPdfRefusalKind::MalformedObject, catalogName, "names itself as its viewer preferences");
    if (preferences && preferences->Kind == TXrefEntryKind::Compressed)
        if (TPdfRefusal refused = Objects.LoadForEdit(*preferences, "viewer preferences")) return refused;
    TDictionaryEdit preferencesEdit;
    if (preferences) {
        TPdfResult<TDictionaryEdit> located = DirectionObjectEdit(direction, *preferences);
        if (!located) return located.Refusal();
        preferencesEdit = std::move(*located);
    }
    if (LengthRule == TLength::OneMore && root.Kind == TXrefEntryKind::InUse)
        catalog = CatalogText::OneByteLonger(catalog);
    if (LengthRule == TLength::KeepPlaces) catalog = CatalogText::PaddedTo(catalog, catalogOldLength);

    // A dictionary replaced where it stands, or a whole stream's data.
    struct TRewrite {
        int64_t Anchor;
        int64_t Position;
        int64_t OldLength;
        std::string Bytes;
    };
    std::vector<TRewrite> rewrites;
    const auto put = [&](const TXrefEntry& entry, int64_t at, int32_t oldLength, const std::string& text) {
        if (entry.Kind == TXrefEntryKind::Compressed) {
            Objects.Find(entry.Offset)->Data.Replace(entry.Generation, at, oldLength, text);
            return true;
        }
        const auto touches = [&](const TCompressedObjects::TRecord& record) {
            return entry.Offset < record.DataPosition + record.OldDataLength && record.DataPosition < at + oldLength;
        };
        if (!Book.RegionIsUntouched(entry.Offset, at + oldLength) ||
            std::any_of(Objects.Edited().begin(), Objects.Edited().end(), touches))
            return false;
        rewrites.push_back({entry.Offset, at, oldLength, text});
        return true;
    };
    if (!put(root, catalogAt, catalogOldLength, catalog))
        return TPdfRefusal::At(TPdfRefusalKind::MalformedObject, catalogName, "overlaps what the edit rewrites");
    if (preferences && !put(*preferences, preferencesEdit.Position, preferencesEdit.OldLength, preferencesEdit.Text))
        return {TPdfRefusalKind::MalformedObject, "viewer preferences overlap what the edit rewrites"};
    // Every object rewritten in place, a stream's data included, must lie
    // inside no other object.
    if (root.Kind == TXrefEntryKind::InUse)
        if (TPdfRefusal enclosed = EnclosureRefusal("catalog", root)) return enclosed;
    if (preferences && preferences->Kind == TXrefEntryKind::InUse)
        if (TPdfRefusal enclosed = EnclosureRefusal("viewer preferences", *preferences)) return enclosed;
    for (const TCompressedObjects::TRecord& record : Objects.Edited()) {
        const std::optional<TXrefEntry> stream = Index.Find(static_cast<int32_t>(record.ObjectNumber));
        if (!stream) continue;
        if (TPdfRefusal enclosed = EnclosureRefusal("object stream", *stream)) return enclosed;
    }
    // How much shorter each stream's data comes out (longer: below zero),
    // which its /Length's leading zeros make up for (see below).
    std::vector<int64_t> slack;
    for (const TCompressedObjects::TRecord& record : Objects.Edited()) {
        std::string encoded = record.Data.Encode();
        slack.push_back(record.OldDataLength - static_cast<int64_t>(encoded.size()));
        Index.Numbers[record.LengthNumber].Value = static_cast<int64_t>(encoded.size());
        Index.Numbers[record.FirstNumber].Value = record.Data.First();
        rewrites.push_back({record.DataPosition, record.DataPosition, record.OldDataLength, std::move(encoded)});
    }

    int64_t growth = 0;
    for (const TRewrite& rewrite : rewrites)
        growth += std::max<int64_t>(0, static_cast<int64_t>(rewrite.Bytes.size()) - rewrite.OldLength);
    if (!Book.OffsetsStayInRange(growth)) return {TPdfRefusalKind::TooLarge, "offsets would reach ten digits"};

    // Every move at once, each anchor a position of the loaded file, so
    // that a move and the one that makes up for it leave what lies behind
    // both where it was. Keeping every object in its place, data that comes
    // out shorter puts zeros before its /Length, and data that comes out
    // longer takes back zeros that an earlier edit put there, as far as they
    // reach.
    std::vector<TPositionBook::TShift> shifts;
    for (const TRewrite& rewrite : rewrites)
        shifts.emplace_back(rewrite.Anchor, static_cast<int64_t>(rewrite.Bytes.size()) - rewrite.OldLength);
    for (size_t k = 0; LengthRule == TLength::KeepPlaces && k < Objects.Edited().size(); ++k) {
        TPositionNumber& length = Index.Numbers[Objects.Edited()[k].LengthNumber];
        const auto digits = static_cast<int64_t>(std::to_string(length.Value).size());
        const int64_t zeros = std::max(slack[k], -std::max<int64_t>(0, length.Width - digits));
        shifts.emplace_back(length.Position, zeros);
        length.Width += static_cast<int32_t>(zeros);
    }
    Book.Shift(std::move(shifts));
    // From the file's end backwards: each position is still the loaded
    // file's when its piece goes in.
    std::sort(rewrites.begin(), rewrites.end(),
              [](const TRewrite& a, const TRewrite& b) { return a.Position > b.Position; });
    for (const TRewrite& rewrite : rewrites) File.AddSplice(rewrite.Position, rewrite.OldLength, rewrite.Bytes);
    // A linearized file must not keep its stated length (see
    // ApplyViewSettings); a blank in compressed data may not change the
    // encoded length, a zero before the stream's /Length always adds one
    // byte.
    if (LengthRule == TLength::OneMore && root.Kind == TXrefEntryKind::Compressed) {
        TPositionNumber& length = Index.Numbers[Objects.Find(root.Offset)->LengthNumber];
        Book.Shift(length.Position, 1);
        ++length.Width;
    }
    if (TPdfRefusal unsettled = Book.Settle(LengthRule != TLength::AsItComes)) {
        File.DropSplices();
        return unsettled;
    }
    return {};
}
