#pragma once
// Changes the page mode, page layout and reading direction in a PDF's catalog
// in place: the catalog dictionary (and a separate viewer-preferences
// object's dictionary) is replaced where it stands, the bytes behind it move,
// and every number that names a byte position is rewritten to match. Nothing
// is appended. Not a PDF parser: it reads small windows at known positions
// and refuses, by a false result, whatever it cannot keep valid.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/SaveByTempFile.h"
#include "pdf/CompressedObjects.h"
#include "pdf/PdfDecimal.h"
#include "pdf/PdfDictionary.h"
#include "pdf/PdfRefusal.h"
#include "pdf/PositionBook.h"
#include "pdf/PositionNumber.h"
#include "pdf/SignatureCheck.h"
#include "pdf/SplicedFile.h"
#include "pdf/ViewSettings.h"
#include "pdf/XrefEntry.h"
#include "pdf/XrefIndex.h"
#include "platform/MemoryStream.h"
#include "platform/UnicodeString.h"

class TPdfCatalogEditor {
public:
    using TBytes = std::vector<uint8_t>;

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

private:
    // The catalog's text with the page mode and layout set (see
    // CatalogText), where entry's dictionary stands and its length; empty,
    // with the refusal recorded, when it cannot be read or has no place.
    std::string EditedCatalog(TViewPageMode mode, TViewPageLayout layout, const TXrefEntry& entry,
                              int64_t& dictionaryPosition, int32_t& oldLength);
    // The catalog's text with the direction set; viewerPreferences the
    // separate object that takes it instead (object number 0: none). Empty,
    // with the refusal recorded, when the preferences cannot be read.
    std::string DirectedCatalog(std::string_view catalog, TViewDirection direction, TXrefEntry& viewerPreferences);
    bool ApplyDirectionToObject(TViewDirection direction, const TXrefEntry& viewerPreferences);
    void ReplaceDictionary(std::string_view text, const TXrefEntry& entry, int64_t dictionaryPosition,
                           int32_t oldLength);

    // Records the first reason of a failure and returns false, so that a
    // refusal reads "return Refuse(kind, text);" where it happens.
    bool Refuse(TPdfRefusalKind kind, std::string text);
    // The same for the exception being handled: a file changed on disk, too
    // little memory, else the given kind with the exception's text. Only
    // inside a catch block.
    bool RefuseCurrentException(TPdfRefusalKind otherwise);
    bool RefuseCatalogEntry(const std::optional<TXrefEntry>& root);
    // The refusal of a save whose switch into path failed: Changed when the
    // save found the target changed, or the file loaded is no longer the
    // version loaded; else Unwritable.
    bool RefuseFailedCommit(const UnicodeString& path, orvik::TSaveFailure failure);
    bool RefuseOverlap(const char* what, const TXrefEntry& entry);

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
    // Reads the cross-reference data into Index, or finds the catalog by a
    // text search where there is none; the catalog's entry, or nothing with
    // the refusal recorded.
    std::optional<TXrefEntry> ReadCatalogEntry();
    // Sets OutlinesOpeningChanges for the catalog as it stands.
    void NoteOutlinesOpening(const TXrefEntry& root, TViewPageMode mode);
    // True when the planned edit leaves a linearized file linearized: its
    // length kept, no object moved, the first page's part as before.
    bool KeepsLinearization() const;
    // The current edit's TLength.
    TLength LengthRule = TLength::AsItComes;
    // Set when the document has outlines and the page mode changes whether
    // they open with it, which a linearized file's first page reflects.
    bool OutlinesOpeningChanges = false;
    // True when the first object's dictionary says /Linearized and states
    // the edited file's length as /L: readers take such a file as linearized.
    bool ClaimsLinearization() const;
    bool StaysLinearized() const;
    std::string LocateDictionary(const TXrefEntry& entry, int64_t& dictionaryPosition);
    std::string DirectionObjectText(TViewDirection direction, const TXrefEntry& viewerPreferences,
                                    int64_t& dictionaryPosition, int32_t& oldLength);
    bool LocateViewerPreferences(std::string_view reference, int32_t number, int64_t generation,
                                 TXrefEntry& viewerPreferences);

    // The catalog or its viewer preferences inside object streams
    // (PdfCatalogEditorObjectStreams.cpp): those streams rewritten.
    bool NeedsObjectStreams(const TXrefEntry& root);
    bool ApplyInObjectStreams(TViewPageMode mode, TViewPageLayout layout, TViewDirection direction,
                              const TXrefEntry& root);

    // The loaded file and the edit's splices: read from disk only where the
    // edit looks, the rest copied file to file when saving.
    TSplicedFile File;
    // What GetStream hands out.
    TMemoryStream EditedCopy;
    // The file's cross-reference data, as the current edit read it.
    TXrefIndex Index;
    // What the edit's splices mean for the positions Index lists.
    TPositionBook Book{File, Index};
    TCompressedObjects Objects{File, Index, Book, Refusal};
    TSignatureCheck Signatures{File, Index, Objects, Refusal};
    TPdfRefusal Refusal;
};
