#pragma once
// One edit of a loaded file, planned as splices: reads the cross-reference
// data (TXrefReader) into an index, finds the catalog, rules out signatures
// (TSignatureCheck), makes the catalog's new text (CatalogText), finds a
// separate or compressed viewer-preferences object (TCompressedObjects), and
// hands every replaced dictionary or stream to the position book
// (TPositionBook), which keeps every position right. Nothing is written to
// disk; the file's splices are the plan.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pdf/CatalogText.h"
#include "pdf/CompressedObjects.h"
#include "pdf/PdfRefusal.h"
#include "pdf/PdfResult.h"
#include "pdf/PositionBook.h"
#include "pdf/SignatureCheck.h"
#include "pdf/SplicedFile.h"
#include "pdf/ViewSettings.h"
#include "pdf/XrefEntry.h"
#include "pdf/XrefIndex.h"

class TCatalogEdit {
public:
    // What an edit does with the file's length, for a linearized file (see
    // TPdfCatalogEditor::ApplyViewSettings): takes it as it comes; keeps
    // every object in its place, a dictionary that comes out shorter padded
    // with blanks and a stream's data that does with zeros before its
    // /Length; or makes the file one byte longer than it would come, by a
    // blank in the catalog.
    enum class TLength { AsItComes, KeepPlaces, OneMore };

    // Edits file, which outlives the edit.
    explicit TCatalogEdit(TSplicedFile& file) : File(file) {}
    TCatalogEdit(const TCatalogEdit&) = delete;
    TCatalogEdit& operator=(const TCatalogEdit&) = delete;

    // Plans the edit as the file's splices (the loaded bytes first made
    // those of any earlier plan), every position kept valid. Kind None when
    // planned; the refusal, perhaps with some splices left, when the file
    // cannot be edited.
    TPdfRefusal Plan(TViewPageMode mode, TViewPageLayout layout, TViewDirection direction, TLength length);
    // True when the hints of a linearized file still match the planned
    // edit: its length kept, no object moved, the first page's part as
    // before.
    bool HintsStillMatch() const;
    // Where the digits of the file's last "startxref" stand in the file as
    // planned; nothing before a plan has read them.
    std::optional<int64_t> FinalStartXrefPosition() const {
        if (Index.Numbers.empty()) return std::nullopt;
        return Index.Numbers.front().Position;
    }
    // Writes the planned offsets of the table lines into the loaded bytes.
    void WriteTableOffsets() { Book.WriteTableOffsets(); }
    // Forgets what was learnt of the loaded bytes (they may have changed).
    void Forget() { Signatures.Forget(); }
    // After a plan of a file read lazily: the search for signatures that the
    // pass over the whole file is to make (see TSignatureCheck).
    TSignatureSearch PendingSearch() const { return Signatures.PendingSearch(); }

private:
    // A dictionary of the file and its text: where it stands (for an object
    // in an object stream, counted from the object's start), its length as
    // loaded, and its text (as loaded, or as it is to become).
    struct TDictionaryEdit {
        int64_t Position = 0;
        int32_t OldLength = 0;
        std::string Text;
    };
    // Reads the cross-reference data into Index, or finds the catalog by a
    // text search where there is none; the catalog's entry, or the refusal.
    TPdfResult<TXrefEntry> ReadCatalogEntry();
    // The dictionary of entry's object as loaded, the object standing in the
    // file; the refusal (MalformedObject) when its header or dictionary is
    // not well formed.
    TPdfResult<TDictionaryEdit> LocateDictionary(const TXrefEntry& entry);
    // The same for an object in the file or in an object stream loaded for
    // the edit; unreadable when one in an object stream is not one
    // well-formed dictionary there.
    TPdfResult<TDictionaryEdit> LocateAnywhere(const TXrefEntry& entry, const TPdfRefusal& unreadable);
    // The catalog (entry's object, as located) with the page mode and layout
    // set (see CatalogText); the refusal (NoCatalog) when it has no place
    // for them.
    TPdfResult<TDictionaryEdit> EditedCatalog(TViewPageMode mode, TViewPageLayout layout, const TXrefEntry& entry,
                                              TDictionaryEdit catalog);
    // The catalog's text with the direction set, and the separate
    // viewer-preferences object that takes the direction instead, if any.
    struct TDirectedCatalog {
        std::string Text;
        std::optional<TXrefEntry> Preferences;
    };
    // The refusal (MalformedObject, NoCatalog, BrokenXref) when the
    // preferences cannot be read.
    TPdfResult<TDirectedCatalog> DirectedCatalog(std::string_view catalog, TViewDirection direction);
    // The same for preferences that the catalog references (edit's outcome InObject).
    TPdfResult<TDirectedCatalog> DirectedByReference(CatalogText::TDirectionEdit& edit);
    // The separate viewer-preferences dictionary with the direction set;
    // the refusal (MalformedObject) when it cannot be read.
    TPdfResult<TDictionaryEdit> DirectionObjectEdit(TViewDirection direction, const TXrefEntry& viewerPreferences);
    // Replaces that dictionary (outside object streams) with its edited text;
    // Kind None when done, else the refusal as DirectionObjectEdit.
    TPdfRefusal ApplyDirectionToObject(TViewDirection direction, const TXrefEntry& viewerPreferences);
    // Replaces entry's dictionary (outside object streams) with edit's text.
    void ReplaceDictionary(const TDictionaryEdit& edit, const TXrefEntry& entry);
    // Sets OutlinesOpeningChanges for the catalog as loaded.
    void NoteOutlinesOpening(const TDictionaryEdit& catalog, TViewPageMode mode);
    // Why root, the newest entry of the catalog (nothing: none), is no
    // entry the edit can follow.
    TPdfRefusal CatalogEntryRefusal(const std::optional<TXrefEntry>& root) const;
    // Why the object that entry names (what: "catalog") cannot be rewritten
    // where it overlaps what the edit rewrites.
    static TPdfRefusal OverlapRefusal(const char* what, const TXrefEntry& entry);
    // Kind None when the object that entry names (in use), which the edit
    // rewrites, lies inside no other object (see EnclosingObject); else the
    // refusal (MalformedObject) naming both.
    TPdfRefusal EnclosureRefusal(const char* what, const TXrefEntry& entry) const;
    // True when entry's object is the keyword null: readers take a
    // reference to it as they take one to no object.
    bool HoldsNull(const TXrefEntry& entry);

    // The catalog or its viewer preferences inside object streams
    // (CatalogEditObjectStreams.cpp): those streams rewritten.
    // True when root's object, or the separate viewer-preferences object
    // its dictionary (catalog, as loaded) names, sits in an object stream.
    bool NeedsObjectStreams(const TXrefEntry& root, const TDictionaryEdit& catalog) const;
    // Plan's part for them: Kind None when planned, else the refusal.
    TPdfRefusal ApplyInObjectStreams(TViewPageMode mode, TViewPageLayout layout, TViewDirection direction,
                                     const TXrefEntry& root);

    TSplicedFile& File;
    // The file's cross-reference data, as the current plan read it.
    TXrefIndex Index;
    // What the plan's splices mean for the positions Index lists.
    TPositionBook Book{File, Index};
    TCompressedObjects Objects{File, Index, Book};
    TSignatureCheck Signatures{File, Index, Objects};
    // The current plan's TLength.
    TLength LengthRule = TLength::AsItComes;
    // Set when the document has outlines and the page mode changes whether
    // they open with it, which a linearized file's first page reflects.
    bool OutlinesOpeningChanges = false;
};
