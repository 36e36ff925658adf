#pragma once
// Changes the page mode, page layout and reading direction in a PDF's catalog
// in place: the catalog dictionary (and a separate viewer-preferences
// object's dictionary) is replaced where it stands, the bytes behind it move,
// and every number that names a byte position is rewritten to match. Nothing
// is appended. Not a PDF parser: it reads small windows at known positions
// and refuses, by a false result, whatever it cannot keep valid.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/SaveByTempFile.h"
#include "pdf/ObjectStream.h"
#include "pdf/PdfDecimal.h"
#include "pdf/PdfDictionary.h"
#include "pdf/PdfRefusal.h"
#include "pdf/PositionNumber.h"
#include "pdf/SplicedFile.h"
#include "pdf/ViewSettings.h"
#include "pdf/XrefEntry.h"
#include "pdf/XrefStream.h"
#include "platform/MemoryStream.h"
#include "platform/UnicodeString.h"

class TPdfCatalogEditor {
public:
    using TBytes = std::vector<uint8_t>;
    // An object (catalog, viewer preferences) is first read through a window
    // of this many bytes at its offset.
    static constexpr int32_t ObjectWindow = 4096;
    // A dictionary that does not close within its window is read on up to
    // this many bytes (a catalog with large inline values).
    static constexpr int32_t LongestDictionary = 8 << 20;
    // A search of the whole file reads it in windows of this many bytes, so
    // that its memory does not follow the file's size.
    static constexpr int64_t ScanWindow = 1 << 20;

    TPdfCatalogEditor();
    ~TPdfCatalogEditor();
    TPdfCatalogEditor(const TPdfCatalogEditor&) = delete;
    TPdfCatalogEditor& operator=(const TPdfCatalogEditor&) = delete;

    bool LoadFromFile(const UnicodeString& path);
    // The same from bytes already in memory.
    bool LoadFromMemory(const void* data, int64_t size);
    bool ApplyViewSettings(TViewPageMode mode, TViewPageLayout layout, TViewDirection direction);
    bool SaveToFile(const UnicodeString& path);
    // The file as edited so far.
    const TMemoryStream& GetStream();
    // Why the last load, edit or save failed; Kind None after a success.
    const TPdfRefusal& GetRefusal() const { return Refusal; }

    // Reading (positions from 0). Numbers are read by ReadDecimal
    // (PdfDecimal.h), the rest of the syntax by TPdfLexer.
    // The number after the last "startxref" in the file's tail: 0 when there
    // is none, NullInt64 when it cannot be read as a position.
    int64_t ReadStartXref();
    bool ReadXrefSection(int64_t position);
    bool ReadXrefSubsection(int64_t& position);
    static bool ParseXrefEntry(TXrefEntry& entry, const uint8_t* line);
    bool LocateRootWithoutXrefTable(int64_t position);
    // The position of the last line that consists of exactly key; nothing
    // when there is none.
    std::optional<int64_t> FindKeywordLine(std::string_view key) const;
    std::optional<TXrefEntry> FindRootEntry() const;
    std::optional<TXrefEntry> FindEntry(int32_t objectNumber) const;
    // The entry that a reference "objectNumber generation R" names, as readers
    // resolve it through the cross-reference data: the newest entry of the
    // object when it is in use with that generation, inside an object stream
    // with generation 0, or of an unknown kind; none when the reference
    // stands for null (object 0, listed in use by no section, another
    // generation). Never a text search.
    std::optional<TXrefEntry> ResolveReference(int32_t objectNumber, int64_t generation) const;
    // Every entry read, the rows of cross-reference streams included (as
    // entries of source StreamRow, of any kind), section by
    // section from the newest; a copy made for checks and tests.
    std::vector<TXrefEntry> AllEntries() const;

    // Rewriting.
    std::string BuildCatalogText(TViewPageMode mode, TViewPageLayout layout, const TXrefEntry& entry,
                                 int64_t& dictionaryPosition, int32_t& oldLength);
    static std::string RemoveEntry(std::string_view text, std::string_view key);
    std::string ApplyDirection(std::string_view catalog, TViewDirection direction, TXrefEntry& viewerPreferences);
    bool ApplyDirectionToObject(TViewDirection direction, const TXrefEntry& viewerPreferences);
    void ReplaceDictionary(std::string_view text, const TXrefEntry& entry, int64_t dictionaryPosition,
                           int32_t oldLength);
    static void WriteXrefOffset(TMemoryStream& stream, const TXrefEntry& entry);

    // The entries of the classic tables read, section by section from the
    // newest; the rows of cross-reference streams stay in their streams
    // (AllEntries lists both).
    std::vector<TXrefEntry> Entries;
    TXrefEntry RootEntry;
    int32_t RootObjectNumber = 0;
    // The numbers outside the entries that the edit keeps right: the final
    // "startxref", every "/Prev" and "/XRefStm", and each cross-reference
    // stream's "/Length" and field widths. A deque: a chain of many
    // sections adds numbers without copying those read.
    std::deque<TPositionNumber> PositionNumbers;

private:
    // Records the first reason of a failure and returns false, so that a
    // refusal reads "return Refuse(kind, text);" where it happens.
    bool Refuse(TPdfRefusalKind kind, std::string text);
    // The same for the exception being handled: a file changed on disk, too
    // little memory, else the given kind with the exception's text. Only
    // inside a catch block.
    bool RefuseCurrentException(TPdfRefusalKind otherwise);
    // A BrokenXref refusal with the text, as a cross-reference reader's result.
    TXrefStream::TResult Broken(std::string text);
    // A TooLarge refusal for the number that what names (a position or a
    // length beyond the 10000000000-byte limit); false.
    bool RefuseBeyondLimit(const std::string& what);
    bool RefuseCatalogEntry(const std::optional<TXrefEntry>& root);
    // The refusal of a save whose switch into path failed: Changed when the
    // save found the target changed, or the file loaded is no longer the
    // version loaded; else Unwritable.
    bool RefuseFailedCommit(const UnicodeString& path, orvik::TSaveFailure failure);
    bool RefuseOverlap(const char* what, const TXrefEntry& entry);

    // Where "%PDF-" first starts within the given number of bytes of the
    // file's start (the bytes before it included); -1 when it does not.
    int64_t HeaderStart(int64_t within) const;
    // Adds to a refusal of the cross-reference data where the header stands,
    // when positions were counted from it or it stands where readers do not
    // look for it.
    void NoteHeaderPlace();
    // The edited file's bytes, as TSplicedFile::Window.
    TBytes Window(int64_t position, int64_t size) const { return File.Window(position, size); }
    // What an edit does with the file's length, for a linearized file (see
    // ApplyViewSettings): takes it as it comes; keeps every object in its
    // place, a dictionary that comes out shorter padded with blanks and a
    // stream's data that does with zeros before its /Length; or makes the
    // file one byte longer than it would come, by a blank in the catalog.
    enum class TLength { AsItComes, KeepPlaces, OneMore };
    // Plans the edit as splices, every position kept valid; nothing is
    // written. False, with the refusal recorded, when the file cannot be
    // edited.
    bool Apply(TViewPageMode mode, TViewPageLayout layout, TViewDirection direction, TLength length);
    static std::string PaddedTo(std::string_view dictionary, int32_t length);
    // Sets OutlinesOpeningChanges for the catalog as it stands.
    void NoteOutlinesOpening(const TXrefEntry& root, TViewPageMode mode);
    // True when the planned edit leaves a linearized file linearized: its
    // length kept, no object moved, the first page's part as before.
    bool KeepsLinearization() const;
    // The current edit's TLength.
    TLength LengthRule = TLength::AsItComes;
    // Set when the current edit moves a position that an entry or number
    // names (ShiftPositions).
    bool PositionsMoved = false;
    // Set when the document has outlines and the page mode changes whether
    // they open with it, which a linearized file's first page reflects.
    bool OutlinesOpeningChanges = false;
    // How reading the chain of cross-reference sections ended: read whole;
    // failed before any section was read, where the text search for the
    // catalog may serve instead; or failed where that fallback would leave
    // offsets stale (a section already read, data of an unsupported kind).
    enum class TXrefChainResult { Read, NotFound, Unusable };
    TXrefChainResult ReadXrefChain(int64_t position);
    // Both give the position just after the trailer dictionary in end.
    TXrefStream::TResult ReadOneXrefSection(int64_t position, int64_t& previous, int64_t& end);
    TXrefStream::TResult ReadTrailer(int64_t position, int64_t& previous, int64_t& end);
    // The "startxref" number that ends the revision whose cross-reference
    // data ends at after (a trailer, or a stream's data): where its digits
    // stand and their value; nothing when there is none.
    std::optional<TPositionNumber> RevisionStartXref(int64_t after, bool stream) const;
    // The last "startxref" in the file's tail: whether something follows the
    // keyword there, and the number that does, if one can be read.
    struct TStartXref {
        bool Found = false;
        int64_t DigitsPosition = 0;
        std::optional<TPdfDecimal> Number;
    };
    TStartXref LocateStartXref() const;
    bool SkipBlankBytes(int64_t& position) const;
    // True when a classic section's "xref" stands at position, or after
    // white space there; keyword is then its position.
    bool ClassicSectionAt(int64_t position, int64_t& keyword) const;
    // True when the first object's dictionary says /Linearized and states
    // the edited file's length as /L: readers take such a file as linearized.
    bool ClaimsLinearization() const;
    bool StaysLinearized() const;
    // The dictionary that opens at start in a window read at windowPosition,
    // read on beyond the window where it does not close in it; empty when
    // there is none.
    std::string DictionaryAt(const TBytes& window, int64_t windowPosition, std::optional<size_t> start) const;
    static std::optional<size_t> ValueAfterHeader(const TBytes& window, int32_t objectNumber, int64_t generation);
    static std::optional<size_t> DictionaryAfterHeader(const TBytes& window, int32_t objectNumber,
                                                       int64_t generation = -1);
    std::string LocateDictionary(const TXrefEntry& entry, int64_t& dictionaryPosition);
    std::string DirectionObjectText(TViewDirection direction, const TXrefEntry& viewerPreferences,
                                    int64_t& dictionaryPosition, int32_t& oldLength);
    bool LocateViewerPreferences(std::string_view reference, int32_t number, int64_t generation,
                                 TXrefEntry& viewerPreferences);
    bool OffsetsStayInRange(int64_t growth) const;

    // The text of the value (a dictionary, a number) of the object that
    // entry lists in use or inside an object stream; nothing when it cannot
    // be read: its header or value is not well formed, its kind is unknown,
    // its object stream cannot be read.
    std::optional<std::string> ObjectText(const TXrefEntry& entry);
    // A reference's object text (empty for a reference that stands for
    // null), any other value as it stands; nothing as ObjectText.
    std::optional<std::string> ResolveValue(std::string_view value);
    // True when the edit breaks no signature or certification: no /Perms in
    // the catalog, no /SigFlags in its form marking signatures or changes
    // by appending only, and no /ByteRange name anywhere in the file (where
    // every signature's dictionary stands as plain text, whatever revision
    // made it and however its field is reached). Otherwise the refusal is
    // recorded (Signed) and the result is false.
    bool RuleOutSignatures(const TXrefEntry& root);
    // The catalog's and form's part: false, with the refusal recorded, when
    // they mark the file signed; true otherwise, also when they cannot be
    // read (the search of the file's bytes still tells).
    bool RuleOutSignaturesByForm(const TXrefEntry& root);
    // Where the first /ByteRange name stands in the loaded file, -1 when
    // nowhere: searched once per edit, in windows.
    int64_t SignatureNamePosition();
    std::optional<int64_t> SignatureName;

    // A splice of the edited file (see TSplicedFile).
    using TSplice = TSplicedFile::TSplice;
    // Moves every position behind anchor by delta: entries, position numbers
    // and stream data.
    void ShiftPositions(int64_t anchor, int64_t delta);
    // Several such moves at once, each anchor a position from before any of
    // them; one pass, however many there are.
    using TShift = std::pair<int64_t, int64_t>;  // anchor, delta
    void ShiftPositions(std::vector<TShift> shifts);
    void WriteXrefOffsets();
    static bool NamesPosition(const TXrefEntry& entry);
    static void FormatOffset(int64_t offset, uint8_t* digits);

    // A cross-reference stream of the file: its decoded rows, which are its
    // entries (the offsets of rows in use move with the bytes right there,
    // so a row costs no more memory than its bytes), and where its data
    // stands, so that it can be encoded again with the shifted offsets.
    struct TXrefStreamRecord {
        TXrefStream Data;
        int64_t DataPosition = 0;
        int64_t DataLength = 0;
        int64_t OldDataLength = 0;
        size_t LengthNumber = 0;
        // The object that holds /Length, until ResolveStreamLengths finds it.
        int32_t LengthObject = 0;
        size_t WidthNumber = SIZE_MAX;
        size_t ColumnsNumber = SIZE_MAX;
        // Its section's index in SectionStarts.
        size_t Section = 0;
        // Set once its rows have been encoded anew into Encoded.
        bool Reencoded = false;
        // Set when an offset of its rows moved since it was last encoded.
        bool Moved = false;
        // Set when an offset moved beyond what its field can be widened to hold.
        bool CannotWiden = false;
        std::string Encoded;
    };
    TXrefStream::TResult ReadXrefStream(int64_t position, bool hybrid, int64_t& previous);
    // The row's entry as FindEntry answers it.
    static TXrefEntry StreamEntry(int32_t objectNumber, const TXrefStreamRow& row);
    // Widens a stream's offset field to bytes, with its /W and /Columns numbers.
    bool WidenOffsetField(TXrefStreamRecord& record, int bytes);
    // The window at a cross-reference stream's object that reading it needs.
    TBytes StreamHeadWindow(int64_t position) const;
    static bool IsXrefStreamDictionary(std::string_view dictionary);
    static bool IsXrefStreamDictionary(const TPdfDictionary& keys);
    std::string FallbackDictionary(int64_t position) const;
    bool TrackLength(const TPdfDictionary& keys, int64_t dictionaryPosition, int64_t& length);
    // The stream's /Length when written directly (tracked at once), or the
    // object number of a reference to it, to be resolved by ResolveLength
    // (length then unset). False when neither can be read.
    bool ReadStreamLength(const TPdfDictionary& keys, int64_t dictionaryPosition, int64_t& length, int32_t& object);
    // The length that the object holds, found through its entry (the chain
    // read), tracked as a number the edit sets. False, with the refusal
    // recorded, when the object is not listed in use, or is not "N G obj"
    // followed by a number, or that number lies in data the edit rewrites.
    bool ResolveLength(int32_t object, const std::string& where, int64_t& length);
    // The bytes from a stream's data position up to the first "endstream",
    // searched no further than data decoding to decodedBytes can reach; -1
    // when there is none.
    int64_t DataUpToEndstream(int64_t dataPosition, int64_t decodedBytes) const;
    // True when the range overlaps the data of a stream the edit rewrites.
    bool LiesInStreamData(int64_t begin, int64_t end) const;
    // Once the chain is read: each cross-reference stream's /Length held in
    // an object of its own, found through its entry and checked against the
    // data; false, with the refusal recorded, when one does not fit.
    bool ResolveStreamLengths();
    void TrackWidth(const TPdfDictionary& keys, int64_t dictionaryPosition, TXrefStreamRecord& record);
    bool EncodeXrefStreams(bool& changed, bool holdLength);
    // holdLengths: no stream may shrink (the edit keeps the file's length,
    // or must make it one longer).
    bool KeepPositionsValid(bool holdLengths);
    // True when the number's digits are those the loaded file has where it
    // stands at position in the file with the splices in place.
    bool KeepsLoadedDigits(const TPositionNumber& number, int64_t position) const;
    bool RegionIsUntouched(int64_t begin, int64_t end) const;

    // Objects inside object streams (PdfCatalogEditorObjectStreams.cpp): a
    // stream that holds the catalog or its viewer preferences, decoded, and
    // the numbers that change with it.
    struct TObjectStreamRecord {
        int64_t ObjectNumber = 0;
        TObjectStream Data;
        int64_t DataPosition = 0;
        int64_t OldDataLength = 0;
        size_t LengthNumber = 0;
        size_t FirstNumber = 0;
    };
    bool NeedsObjectStreams(const TXrefEntry& root);
    bool ApplyInObjectStreams(TViewPageMode mode, TViewPageLayout layout, TViewDirection direction,
                              const TXrefEntry& root);
    bool LoadObjectStream(TObjectStreamRecord& record);
    bool LoadCompressedObject(const TXrefEntry& entry, const std::string& what);
    std::string CompressedDictionary(const TXrefEntry& entry, int64_t& dictionaryPosition) const;
    TObjectStreamRecord* FindObjectStream(int64_t number);
    const TObjectStreamRecord* FindObjectStream(int64_t number) const;
    std::vector<TObjectStreamRecord> ObjectStreams;
    // Objects inside object streams that are only read (a form's fields):
    // their streams, decoded once each, apart from the streams rewritten.
    std::optional<std::string> CompressedObjectText(const TXrefEntry& entry);
    std::map<int64_t, TObjectStream> ObjectStreamsRead;
    // Set when a trailer names an encryption dictionary: object streams are
    // then encrypted and cannot be rewritten.
    bool Encrypted = false;

    // The loaded file and the edit's splices: read from disk only where the
    // edit looks, the rest copied file to file when saving.
    TSplicedFile File;
    // What GetStream hands out.
    TMemoryStream EditedCopy;
    // A deque, as PositionNumbers.
    std::deque<TXrefStreamRecord> XrefStreams;
    // Rows of all streams read, which with Entries the file's size bounds.
    int64_t StreamRowCount = 0;
    // Where each section of the chain starts in Entries (a table and the
    // stream its "/XRefStm" names count as one section).
    std::vector<size_t> SectionStarts;
    // Where the digits after "startxref" stand, as the last read found them.
    TPositionNumber StartXrefDigits;
    TPdfRefusal Refusal;
};
