// Objects inside object streams: a catalog or viewer-preferences dictionary
// that sits in a compressed object stream is edited by rewriting that stream
// in place. The stream's data is decoded, the object's text replaced, the
// header's offsets and /First brought in line, the data encoded again with
// the stream's own filter and put back as one piece; /Length follows, and
// every later position moves exactly as behind a replaced dictionary.

#include <algorithm>
#include <cstring>
#include <limits>

#include "pdf/CatalogText.h"
#include "pdf/PdfCatalogEditor.h"
#include "pdf/PdfDictionary.h"
#include "pdf/PdfLexer.h"
#include "pdf/PdfObjectWindow.h"
#include "pdf/XrefStreamReader.h"

namespace {

std::string Number(int64_t value) { return std::to_string(value); }

// The dictionary that makes up an object inside a stream (no "N G obj"
// header there): its start within the object's bytes and its length. False
// when the object is anything but one well-formed dictionary, with only
// white space and comments around it.
bool BareDictionary(std::string_view object, int32_t& start, int32_t& length) {
    if (object.size() > static_cast<size_t>(PdfLimits::LongestDictionary)) return false;
    const TPdfLexer lexer(object);
    const size_t open = lexer.SkipSpace(0);
    if (!lexer.HasAt(open, "<<")) return false;
    const std::optional<size_t> end = lexer.ValueEnd(open);
    if (!end || lexer.SkipSpace(*end) != object.size()) return false;
    if (!TPdfDictionary(object.substr(open, *end - open)).IsWellFormed()) return false;
    start = static_cast<int32_t>(open);
    length = static_cast<int32_t>(*end - open);
    return true;
}

}  // namespace

// True when the catalog, or the separate viewer-preferences object it names,
// sits inside an object stream.
bool TPdfCatalogEditor::NeedsObjectStreams(const TXrefEntry& root) {
    if (root.Kind == TXrefEntryKind::Compressed) return true;
    if (root.Kind != TXrefEntryKind::InUse) return false;
    int64_t position = 0;
    const std::string catalog = LocateDictionary(root, position);
    const std::optional<TPdfDictionary::TKey> key = TPdfDictionary(catalog).Find("/ViewerPreferences");
    const std::optional<TPdfReference> reference = key ? TPdfLexer(catalog).ReferenceAt(key->Value) : std::nullopt;
    if (!reference || reference->Number <= 0 || reference->Number > std::numeric_limits<int32_t>::max()) return false;
    const std::optional<TXrefEntry> preferences =
        Index.Resolve(static_cast<int32_t>(reference->Number), reference->Generation);
    return preferences && preferences->Kind == TXrefEntryKind::Compressed;
}

TPdfCatalogEditor::TObjectStreamRecord* TPdfCatalogEditor::FindObjectStream(int64_t number) {
    const auto found = std::find_if(ObjectStreams.begin(), ObjectStreams.end(),
                                    [&](const TObjectStreamRecord& record) { return record.ObjectNumber == number; });
    return found == ObjectStreams.end() ? nullptr : &*found;
}

const TPdfCatalogEditor::TObjectStreamRecord* TPdfCatalogEditor::FindObjectStream(int64_t number) const {
    return const_cast<TPdfCatalogEditor*>(this)->FindObjectStream(number);
}

// Reads the object stream through its own entry: header "N G obj", stream
// dictionary, data up to "endstream", decoded and its header checked. Its
// /Length and /First become numbers the edit keeps right.
bool TPdfCatalogEditor::LoadObjectStream(TObjectStreamRecord& record) {
    const int64_t number = record.ObjectNumber;
    const std::string name = "object stream " + Number(number);
    const std::optional<TXrefEntry> entry = number > 0 && number <= std::numeric_limits<int32_t>::max()
                                                ? Index.Find(static_cast<int32_t>(number))
                                                : std::nullopt;
    if (!entry || entry->Kind != TXrefEntryKind::InUse || entry->Offset >= File.LoadedSize())
        return Refuse(TPdfRefusalKind::BrokenXref, name + " has no entry in use");
    const std::string place = name + " at " + Number(entry->Offset);
    const TBytes window = Window(entry->Offset, PdfLimits::ObjectWindow);
    const std::optional<size_t> start = PdfObjectWindow::DictionaryAfterHeader(window, static_cast<int32_t>(number));
    const std::string dictionary = PdfObjectWindow::DictionaryAt(File, window, entry->Offset, start);
    const TPdfDictionary keys(dictionary);
    if (dictionary.empty() || !keys.IsWellFormed())
        return Refuse(TPdfRefusalKind::MalformedObject, place + ": no header \"N G obj\" or no dictionary");
    if (const TPdfRefusal refusal = record.Data.ReadDictionary(dictionary))
        return Refuse(refusal.Kind, place + ": " + refusal.Text);

    // The data: after "stream" and its line end, /Length bytes.
    const int64_t dictionaryPosition = entry->Offset + static_cast<int64_t>(*start);
    const int64_t afterDictionary = dictionaryPosition + static_cast<int64_t>(dictionary.size());
    const TBytes head = Window(afterDictionary, 512);
    size_t keyword = TPdfLexer(head).SkipWhite(0);
    if (keyword >= 500 || !TPdfLexer(head).HasAt(keyword, "stream"))
        return Refuse(TPdfRefusalKind::MalformedObject, place + ": no \"stream\" after the dictionary");
    keyword += 6;
    if (head[keyword] == '\r') ++keyword;
    if (head[keyword] != '\n')
        return Refuse(TPdfRefusalKind::MalformedObject, place + ": no line end after \"stream\"");
    record.DataPosition = afterDictionary + static_cast<int64_t>(keyword) + 1;
    record.LengthNumber = Index.Numbers.size();
    const std::optional<int64_t> stated = TXrefStreamReader(File, Index, Refusal).TrackLength(keys, dictionaryPosition);
    if (!stated) return Refuse(TPdfRefusalKind::MalformedObject, place + ": /Length cannot be read");
    const int64_t length = *stated;
    // The data is read whole to be decoded, so its bound applies before a
    // byte of it is read: stored data decodes to itself, and Flate data
    // to more than itself (but for crafted empty blocks).
    if (length > TObjectStream::LargestData)
        return Refuse(TPdfRefusalKind::TooLarge, place + ": " + Number(length) + " bytes of data, more than 128 MiB");
    if (length > File.LoadedSize() - record.DataPosition ||
        !TPdfLexer(Window(record.DataPosition + length, 11)).EndsStreamAt(0))
        return Refuse(TPdfRefusalKind::MalformedObject, place + ": data does not end at \"endstream\"");
    record.OldDataLength = length;
    if (!Book.RegionIsUntouched(record.DataPosition, record.DataPosition + length))
        return Refuse(TPdfRefusalKind::MalformedObject, place + ": a position the edit keeps lies inside the data");
    if (const TPdfRefusal refusal = record.Data.Decode(File.LoadedBytes(record.DataPosition, length), length))
        return Refuse(refusal.Kind, place + ": " + refusal.Text);

    // Read as an integer by ReadDictionary already.
    const TPdfDictionary::TKey first = *keys.IntegerKey("/First");
    const auto width = static_cast<int32_t>(first.ValueEnd - first.Value);
    record.FirstNumber = Index.Numbers.size();
    Index.Numbers.push_back(
        {dictionaryPosition + static_cast<int64_t>(first.Value), width, record.Data.First(), width, false});
    return true;
}

// The value of an object inside an object stream, only to be read: its
// stream is decoded once, and none of its numbers is kept, as the edit does
// not rewrite it. False when the stream or the object cannot be read.
std::optional<std::string> TPdfCatalogEditor::CompressedObjectText(const TXrefEntry& entry) {
    if (Index.Encrypted) {
        Refuse(TPdfRefusalKind::Encrypted,
               "object " + Number(entry.ObjectNumber) + " inside an encrypted object stream");
        return std::nullopt;
    }
    auto found = ObjectStreamsRead.find(entry.Offset);
    if (found == ObjectStreamsRead.end()) {
        TObjectStreamRecord record;
        record.ObjectNumber = entry.Offset;
        const size_t numbers = Index.Numbers.size();
        const bool loaded = LoadObjectStream(record);
        Index.Numbers.resize(numbers);
        if (!loaded) return std::nullopt;
        found = ObjectStreamsRead.emplace(entry.Offset, std::move(record.Data)).first;
    }
    const TObjectStream& stream = found->second;
    const int64_t index = entry.Generation;
    if (index >= stream.Count() || stream.NumberAt(index) != entry.ObjectNumber) return std::nullopt;
    const std::string_view object = stream.Object(index);
    const TPdfLexer lexer(object);
    const size_t start = lexer.SkipSpace(0);
    const std::optional<size_t> end = lexer.ValueEnd(start);
    if (!end) return std::nullopt;
    return std::string(object.substr(start, *end - start));
}

// Makes sure the object stream that holds entry's object is read, and that
// it lists the object at the entry's index as one dictionary.
bool TPdfCatalogEditor::LoadCompressedObject(const TXrefEntry& entry, const std::string& what) {
    if (Index.Encrypted) return Refuse(TPdfRefusalKind::Encrypted, what + " inside an encrypted object stream");
    const int64_t streamNumber = entry.Offset;
    TObjectStreamRecord* record = FindObjectStream(streamNumber);
    if (record == nullptr) {
        TObjectStreamRecord fresh;
        fresh.ObjectNumber = streamNumber;
        if (!LoadObjectStream(fresh)) return false;
        // No number the edit keeps may lie in its data from now on.
        Index.RewrittenObjectStreams.emplace_back(fresh.DataPosition, fresh.OldDataLength);
        ObjectStreams.push_back(std::move(fresh));
        record = &ObjectStreams.back();
    }
    // A type-2 row's third field is the object's index in the stream.
    const int64_t index = entry.Generation;
    const std::string place = "object stream " + Number(streamNumber);
    if (index >= record->Data.Count())
        return Refuse(TPdfRefusalKind::MalformedObject,
                      place + " holds " + Number(record->Data.Count()) + " objects, not index " + Number(index));
    if (record->Data.NumberAt(index) != entry.ObjectNumber)
        return Refuse(TPdfRefusalKind::MalformedObject,
                      place + " does not list object " + Number(entry.ObjectNumber) + " at index " + Number(index));
    int32_t start = 0;
    int32_t length = 0;
    if (!BareDictionary(record->Data.Object(index), start, length))
        return Refuse(TPdfRefusalKind::MalformedObject,
                      what + " " + Number(entry.ObjectNumber) + " in " + place + " is not one well-formed dictionary");
    return true;
}

// The dictionary text of an object inside a loaded object stream, and its
// position counted from the object's start; empty when it is not there.
std::string TPdfCatalogEditor::CompressedDictionary(const TXrefEntry& entry, int64_t& dictionaryPosition) const {
    const TObjectStreamRecord* record = FindObjectStream(entry.Offset);
    const int64_t index = entry.Generation;
    if (record == nullptr || index >= record->Data.Count() || record->Data.NumberAt(index) != entry.ObjectNumber)
        return {};
    const std::string_view object = record->Data.Object(index);
    int32_t start = 0;
    int32_t length = 0;
    if (!BareDictionary(object, start, length)) return {};
    dictionaryPosition = start;
    return std::string(object.substr(static_cast<size_t>(start), static_cast<size_t>(length)));
}

bool TPdfCatalogEditor::ApplyInObjectStreams(TViewPageMode mode, TViewPageLayout layout, TViewDirection direction,
                                             const TXrefEntry& root) {
    const std::string catalogName = "catalog " + Number(root.ObjectNumber);
    if (root.Kind == TXrefEntryKind::Compressed && !LoadCompressedObject(root, "catalog")) return false;
    if (LengthRule == TLength::KeepPlaces) NoteOutlinesOpening(root, mode);
    int64_t catalogAt = 0;
    int32_t catalogOldLength = 0;
    std::string catalog = EditedCatalog(mode, layout, root, catalogAt, catalogOldLength);
    if (catalog.empty())
        return Refuse(TPdfRefusalKind::MalformedObject, catalogName + " is not a well-formed dictionary with /Pages");
    TXrefEntry preferences;
    catalog = DirectedCatalog(catalog, direction, preferences);
    if (catalog.empty())
        return Refuse(TPdfRefusalKind::MalformedObject, catalogName + ": its viewer preferences cannot be read");
    const bool separate = preferences.ObjectNumber > 0;
    if (separate && preferences.ObjectNumber == root.ObjectNumber)
        return Refuse(TPdfRefusalKind::MalformedObject, catalogName + " names itself as its viewer preferences");
    if (separate && preferences.Kind == TXrefEntryKind::Compressed &&
        !LoadCompressedObject(preferences, "viewer preferences"))
        return false;
    int64_t preferencesAt = 0;
    int32_t preferencesOldLength = 0;
    std::string preferencesText;
    if (separate) {
        preferencesText = DirectionObjectText(direction, preferences, preferencesAt, preferencesOldLength);
        if (preferencesText.empty())
            return Refuse(TPdfRefusalKind::MalformedObject, "viewer preferences " + Number(preferences.ObjectNumber) +
                                                                " are not a well-formed dictionary");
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
            FindObjectStream(entry.Offset)->Data.Replace(entry.Generation, at, oldLength, text);
            return true;
        }
        const auto touches = [&](const TObjectStreamRecord& record) {
            return entry.Offset < record.DataPosition + record.OldDataLength && record.DataPosition < at + oldLength;
        };
        if (!Book.RegionIsUntouched(entry.Offset, at + oldLength) ||
            std::any_of(ObjectStreams.begin(), ObjectStreams.end(), touches))
            return false;
        rewrites.push_back({entry.Offset, at, oldLength, text});
        return true;
    };
    if (!put(root, catalogAt, catalogOldLength, catalog))
        return Refuse(TPdfRefusalKind::MalformedObject, catalogName + " overlaps what the edit rewrites");
    if (separate && !put(preferences, preferencesAt, preferencesOldLength, preferencesText))
        return Refuse(TPdfRefusalKind::MalformedObject, "viewer preferences overlap what the edit rewrites");
    // Leading zeros that a /Length takes where its data comes out shorter,
    // so that every later object keeps its place (see below).
    std::vector<int64_t> zeros;
    for (const TObjectStreamRecord& record : ObjectStreams) {
        std::string encoded = record.Data.Encode();
        zeros.push_back(std::max<int64_t>(0, record.OldDataLength - static_cast<int64_t>(encoded.size())));
        Index.Numbers[record.LengthNumber].Value = static_cast<int64_t>(encoded.size());
        Index.Numbers[record.FirstNumber].Value = record.Data.First();
        rewrites.push_back({record.DataPosition, record.DataPosition, record.OldDataLength, std::move(encoded)});
    }

    int64_t growth = 0;
    for (const TRewrite& rewrite : rewrites)
        growth += std::max<int64_t>(0, static_cast<int64_t>(rewrite.Bytes.size()) - rewrite.OldLength);
    if (!Book.OffsetsStayInRange(growth)) return Refuse(TPdfRefusalKind::TooLarge, "offsets would reach ten digits");

    // From the file's end backwards: each position is still the loaded
    // file's when its piece goes in.
    std::sort(rewrites.begin(), rewrites.end(),
              [](const TRewrite& a, const TRewrite& b) { return a.Position > b.Position; });
    for (const TRewrite& rewrite : rewrites) {
        Book.Shift(rewrite.Anchor, static_cast<int64_t>(rewrite.Bytes.size()) - rewrite.OldLength);
        File.AddSplice(rewrite.Position, rewrite.OldLength, rewrite.Bytes);
    }
    // A linearized file must not keep its stated length (see
    // ApplyViewSettings); a
    // blank in compressed data may not change the encoded length, a zero
    // before the stream's /Length always adds one byte.
    if (LengthRule == TLength::OneMore && root.Kind == TXrefEntryKind::Compressed) {
        TPositionNumber& length = Index.Numbers[FindObjectStream(root.Offset)->LengthNumber];
        Book.Shift(length.Position, 1);
        ++length.Width;
    }
    for (size_t k = 0; LengthRule == TLength::KeepPlaces && k < ObjectStreams.size(); ++k) {
        TPositionNumber& length = Index.Numbers[ObjectStreams[k].LengthNumber];
        Book.Shift(length.Position, zeros[k]);
        length.Width += static_cast<int32_t>(zeros[k]);
    }
    if (!Book.Settle(LengthRule != TLength::AsItComes, Refusal)) {
        File.DropSplices();
        return Refuse(TPdfRefusalKind::UnsupportedXref, "cross-reference streams cannot hold the moved offsets");
    }
    return true;
}
