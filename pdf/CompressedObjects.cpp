// Objects inside object streams: each stream is read through its own
// entry, its data bounded before a byte of it is read, decoded, and its
// header checked. A stream that holds what the edit changes is kept with the
// numbers that change with it (its /Length and /First); one read only to
// look inside (a form's fields) is kept decoded, apart.

#include "pdf/CompressedObjects.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

#include "pdf/PdfDictionary.h"
#include "pdf/PdfLexer.h"
#include "pdf/PdfObjectWindow.h"
#include "pdf/XrefStreamReader.h"

namespace {

std::string Number(int64_t value) { return std::to_string(value); }

// The dictionary that makes up an object inside a stream (no "N G obj"
// header there): its start within the object's bytes and its length. Nothing
// when the object is anything but one well-formed dictionary, with only
// white space and comments around it.
std::optional<std::pair<size_t, size_t>> BareDictionary(std::string_view object) {
    if (object.size() > static_cast<size_t>(PdfLimits::LongestDictionary)) return std::nullopt;
    const TPdfLexer lexer(object);
    const size_t open = lexer.SkipSpace(0);
    if (!lexer.HasAt(open, "<<")) return std::nullopt;
    const std::optional<size_t> end = lexer.ValueEnd(open);
    if (!end || lexer.SkipSpace(*end) != object.size()) return std::nullopt;
    if (!TPdfDictionary(object.substr(open, *end - open)).IsWellFormed()) return std::nullopt;
    return std::pair(open, *end - open);
}

}  // namespace

void TCompressedObjects::Clear() {
    Records.clear();
    Read.clear();
}

TCompressedObjects::TRecord* TCompressedObjects::Find(int64_t number) {
    const auto found = std::find_if(Records.begin(), Records.end(),
                                    [&](const TRecord& record) { return record.ObjectNumber == number; });
    return found == Records.end() ? nullptr : &*found;
}

const TCompressedObjects::TRecord* TCompressedObjects::Find(int64_t number) const {
    return const_cast<TCompressedObjects*>(this)->Find(number);
}

// Reads the object stream through its own entry: header "N G obj", stream
// dictionary, data up to "endstream", decoded and its header checked. Its
// /Length and /First become numbers the edit keeps right.
TPdfRefusal TCompressedObjects::Load(TRecord& record) {
    const int64_t number = record.ObjectNumber;
    TPdfPlace place{"object stream", number, std::nullopt};
    const auto refused = [&](TPdfRefusalKind kind, const std::string& detail) {
        return TPdfRefusal::At(kind, place, detail);
    };
    const std::optional<TXrefEntry> entry = number > 0 && number <= std::numeric_limits<int32_t>::max()
                                                ? Index.Find(static_cast<int32_t>(number))
                                                : std::nullopt;
    if (!entry || entry->Kind != TXrefEntryKind::InUse || entry->Offset >= File.LoadedSize())
        return refused(TPdfRefusalKind::BrokenXref, "no entry in use");
    place.Offset = entry->Offset;
    const TSplicedFile::TBytes window = File.Window(entry->Offset, PdfLimits::ObjectWindow);
    const std::optional<size_t> start = PdfObjectWindow::DictionaryAfterHeader(window, static_cast<int32_t>(number));
    const std::string dictionary = PdfObjectWindow::DictionaryAt(File, window, entry->Offset, start);
    const TPdfDictionary keys(dictionary);
    if (dictionary.empty() || !keys.IsWellFormed())
        return refused(TPdfRefusalKind::MalformedObject, "no header \"N G obj\" or no dictionary");
    if (const TPdfRefusal refusal = record.Data.ReadDictionary(dictionary)) return refused(refusal.Kind, refusal.Text);

    // The data: after "stream" and its line end, /Length bytes.
    const int64_t dictionaryPosition = entry->Offset + static_cast<int64_t>(*start);
    const int64_t afterDictionary = dictionaryPosition + static_cast<int64_t>(dictionary.size());
    const TSplicedFile::TBytes head = File.Window(afterDictionary, 512);
    size_t keyword = TPdfLexer(head).SkipWhite(0);
    if (keyword >= 500 || !TPdfLexer(head).HasAt(keyword, "stream"))
        return refused(TPdfRefusalKind::MalformedObject, "no \"stream\" after the dictionary");
    keyword += 6;
    if (head[keyword] == '\r') ++keyword;
    if (head[keyword] != '\n') return refused(TPdfRefusalKind::MalformedObject, "no line end after \"stream\"");
    record.DataPosition = afterDictionary + static_cast<int64_t>(keyword) + 1;
    record.LengthNumber = Index.Numbers.size();
    const TPdfResult<std::optional<int64_t>> stated =
        TXrefStreamReader(File, Index).TrackLength(keys, dictionaryPosition);
    // A reason of its own (a number beyond the limit, an object that does
    // not hold it) is told rather than this one.
    if (!stated) return stated.Refusal();
    if (!stated->has_value()) return refused(TPdfRefusalKind::MalformedObject, "/Length cannot be read");
    const int64_t length = **stated;
    // The data is read whole to be decoded, so its bound applies before a
    // byte of it is read: stored data decodes to itself, and Flate data
    // to more than itself (but for crafted empty blocks).
    if (length > TObjectStream::LargestData)
        return refused(TPdfRefusalKind::TooLarge, Number(length) + " bytes of data, more than 128 MiB");
    if (length > File.LoadedSize() - record.DataPosition ||
        !TPdfLexer(File.Window(record.DataPosition + length, 11)).EndsStreamAt(0))
        return refused(TPdfRefusalKind::MalformedObject, "data does not end at \"endstream\"");
    record.OldDataLength = length;
    if (!Book.RegionIsUntouched(record.DataPosition, record.DataPosition + length))
        return refused(TPdfRefusalKind::MalformedObject, "a position the edit keeps lies inside the data");
    if (const TPdfRefusal refusal = record.Data.Decode(File.LoadedBytes(record.DataPosition, length), length))
        return refused(refusal.Kind, refusal.Text);

    // Read as an integer by ReadDictionary already.
    const TPdfDictionary::TKey first = *keys.IntegerKey("/First");
    const auto width = static_cast<int32_t>(first.ValueEnd - first.Value);
    record.FirstNumber = Index.Numbers.size();
    Index.Numbers.push_back(
        {dictionaryPosition + static_cast<int64_t>(first.Value), width, record.Data.First(), width, false});
    return {};
}

// The value of an object inside an object stream, only to be read: its
// stream is decoded once, and none of its numbers is kept, as the edit does
// not rewrite it.
TPdfResult<std::string> TCompressedObjects::ObjectText(const TXrefEntry& entry) {
    if (Index.Encrypted)
        return TPdfRefusal{TPdfRefusalKind::Encrypted,
                           "object " + Number(entry.ObjectNumber) + " inside an encrypted object stream"};
    // A stream loaded for the edit already is read as it stands there.
    const TRecord* edited = Find(entry.Offset);
    auto found = Read.find(entry.Offset);
    if (edited == nullptr && found == Read.end()) {
        TRecord record;
        record.ObjectNumber = entry.Offset;
        const size_t numbers = Index.Numbers.size();
        const TPdfRefusal refused = Load(record);
        Index.Numbers.resize(numbers);
        if (refused) return refused;
        found = Read.emplace(entry.Offset, std::move(record.Data)).first;
    }
    const TObjectStream& stream = edited != nullptr ? edited->Data : found->second;
    const int64_t index = entry.Generation;
    const auto unreadable = [&] {
        return TPdfRefusal::At(TPdfRefusalKind::MalformedObject, {"object", entry.ObjectNumber, std::nullopt},
                               "no value at index " + Number(index) + " of object stream " + Number(entry.Offset));
    };
    if (index >= stream.Count() || stream.NumberAt(index) != entry.ObjectNumber) return unreadable();
    const std::string_view object = stream.Object(index);
    const TPdfLexer lexer(object);
    const size_t start = lexer.SkipSpace(0);
    const std::optional<size_t> end = lexer.ValueEnd(start);
    if (!end) return unreadable();
    return std::string(object.substr(start, *end - start));
}

// Makes sure the object stream that holds entry's object is read, and that
// it lists the object at the entry's index as one dictionary.
TPdfRefusal TCompressedObjects::LoadForEdit(const TXrefEntry& entry, const std::string& what) {
    if (Index.Encrypted) return {TPdfRefusalKind::Encrypted, what + " inside an encrypted object stream"};
    const int64_t streamNumber = entry.Offset;
    TRecord* record = Find(streamNumber);
    if (record == nullptr) {
        TRecord fresh;
        fresh.ObjectNumber = streamNumber;
        if (const TPdfRefusal refused = Load(fresh)) return refused;
        // No number the edit keeps may lie in its data from now on.
        Index.RewrittenObjectStreams.emplace_back(fresh.DataPosition, fresh.OldDataLength);
        Records.push_back(std::move(fresh));
        record = &Records.back();
    }
    // A type-2 row's third field is the object's index in the stream.
    const int64_t index = entry.Generation;
    const TPdfPlace place{"object stream", streamNumber, record->DataPosition};
    if (index >= record->Data.Count())
        return TPdfRefusal::At(TPdfRefusalKind::MalformedObject, place,
                               "holds " + Number(record->Data.Count()) + " objects, not index " + Number(index));
    if (record->Data.NumberAt(index) != entry.ObjectNumber)
        return TPdfRefusal::At(TPdfRefusalKind::MalformedObject, place,
                               "does not list object " + Number(entry.ObjectNumber) + " at index " + Number(index));
    // Readers differ on which of two copies they take (the one the entry's
    // index names, or the last): whichever the edit set, some would not see it.
    if (record->Data.CountOf(entry.ObjectNumber) > 1)
        return TPdfRefusal::At(TPdfRefusalKind::MalformedObject, {what, entry.ObjectNumber, std::nullopt},
                               "listed more than once by object stream " + Number(streamNumber));
    if (!BareDictionary(record->Data.Object(index)))
        return TPdfRefusal::At(TPdfRefusalKind::MalformedObject, {what, entry.ObjectNumber, std::nullopt},
                               "not one well-formed dictionary in object stream " + Number(streamNumber));
    return {};
}

std::optional<TCompressedObjects::TDictionary> TCompressedObjects::Dictionary(const TXrefEntry& entry) const {
    const TRecord* record = Find(entry.Offset);
    const int64_t index = entry.Generation;
    if (record == nullptr || index >= record->Data.Count() || record->Data.NumberAt(index) != entry.ObjectNumber)
        return std::nullopt;
    const std::string_view object = record->Data.Object(index);
    const std::optional<std::pair<size_t, size_t>> bare = BareDictionary(object);
    if (!bare) return std::nullopt;
    return TDictionary{std::string(object.substr(bare->first, bare->second)), static_cast<int64_t>(bare->first)};
}
