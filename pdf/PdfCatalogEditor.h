#pragma once
// Changes the page mode, page layout and reading direction in a PDF's catalog
// in place: the catalog dictionary (and a separate viewer-preferences
// object's dictionary) is replaced where it stands, the bytes behind it move,
// and every number that names a byte position is rewritten to match. Nothing
// is appended. Not a PDF parser: it reads small windows at known positions
// and refuses, by a false result, whatever it cannot keep valid.
//
// A conversion, through its parts in the order they run:
//   1. LoadFromFile: the file opened lazily as a TSplicedFile (nothing read
//      yet), positions counted from its %PDF- header.
//   2. ApplyViewSettings plans the edit as splices (TCatalogEdit::Plan):
//      a. TXrefReader, with TXrefStreamReader for streams, reads the chain of
//         cross-reference sections into a TXrefIndex: entries, sections,
//         streams and every number that names a position;
//      b. TSignatureCheck refuses a signed file (the catalog and form read
//         through the index; bytes held in memory searched for /ByteRange,
//         their object streams decoded, by TSignatureSearch);
//      c. CatalogText makes the catalog's new text from its old text (an
//         object inside an object stream is reached through TCompressedObjects);
//      d. TPositionBook takes each replaced dictionary or stream's data and
//         keeps every position right: entries and numbers moved, streams
//         encoded again, the numbers that change written as splices.
//      A linearized file may be planned again to stay so (TCatalogEdit::TLength),
//      as readers decide it is one (TLinearizationClaim).
//   3. SaveToFile writes the spliced file through a temporary file, in one
//      pass over the loaded file (TLazyFileBuffer::ReadThrough) that also
//      searches a file read lazily for signatures and checks that it still
//      holds the bytes the edit read (and, where its time stamps may not
//      show a change, the whole version loaded).
// TPdfLexer reads bytes as PDF tokens for every part. Each part returns its
// outcome: a TPdfRefusal (Kind None: done), or a TPdfResult that holds its
// value or the refusal why there is none. No part records into a refusal
// that another owns: a caller that passes a reason on, tells its own in its
// place or drops it does so where it calls. The editor keeps the refusal of
// its last operation for GetRefusal.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "foundation/SaveByTempFile.h"
#include "pdf/CatalogEdit.h"
#include "pdf/PdfRefusal.h"
#include "pdf/SplicedFile.h"
#include "pdf/ViewSettings.h"
#include "platform/MemoryStream.h"
#include "platform/PlainFile.h"
#include "platform/UnicodeString.h"

class TPdfCatalogEditor {
public:
    TPdfCatalogEditor();
    ~TPdfCatalogEditor();
    TPdfCatalogEditor(const TPdfCatalogEditor&) = delete;
    TPdfCatalogEditor& operator=(const TPdfCatalogEditor&) = delete;

    // Loads a file, read only where the edit looks (but where its time
    // stamps may not show a change: then it is read once whole for a
    // digest); false with the refusal recorded (Unreadable) when it cannot be
    // opened or read.
    bool LoadFromFile(const UnicodeString& path);
    // The same from bytes already in memory.
    bool LoadFromMemory(const void* data, int64_t size);
    // Plans the edit of the loaded file; false, with the refusal recorded and
    // the file as loaded, when it cannot be made. A file read lazily is
    // searched for signatures when it is written out (SaveToFile, GetStream).
    bool ApplyViewSettings(TViewPageMode mode, TViewPageLayout layout, TViewDirection direction);
    // Writes the edited file to path through a temporary file, the original
    // kept as a backup; false with the refusal recorded: Signed (found by the
    // pass that writes it; nothing then takes a name), Changed, Unwritable.
    bool SaveToFile(const UnicodeString& path);
    // The file as edited so far, read whole into memory; empty when the
    // pass over a file read lazily finds a signature or the file changed,
    // or reading fails: that refusal is kept for GetRefusal unless the last
    // load, edit or save left one of its own.
    const TMemoryStream& GetStream();
    // Why the last load, edit or save failed; Kind None after a success.
    const TPdfRefusal& GetRefusal() const { return Refusal; }

private:
    // Keeps the refusal of the operation that ends, for GetRefusal; true
    // when it is Kind None.
    bool Keep(TPdfRefusal refusal);
    // The refusal for the exception being handled: a file changed on disk,
    // too little memory, else the given kind with the exception's text. Only
    // inside a catch block.
    static TPdfRefusal CurrentExceptionRefusal(TPdfRefusalKind otherwise);
    // The refusal of a save whose switch into path failed: Changed when the
    // save found the target changed, or the file loaded is no longer the
    // version loaded; else Unwritable, with the save's reason.
    TPdfRefusal FailedCommitRefusal(const UnicodeString& path, const orvik::TSaveByTempFile& save) const;
    // The refusal (Unwritable) of a failed write of the edited file, with the
    // system call that failed and the system's reason where there is one.
    // Only inside a catch block.
    static TPdfRefusal FailedWriteRefusal();
    // The refusal with, for one of the cross-reference data, where the
    // header stands added, when positions were counted from it or it stands
    // where readers do not look for it.
    TPdfRefusal WithHeaderPlace(const TPdfRefusal& refusal) const;
    // ApplyViewSettings' plan: Kind None when the edit is planned (its
    // table offsets written), else the refusal, the file as loaded.
    TPdfRefusal PlanEdit(TViewPageMode mode, TViewPageLayout layout, TViewDirection direction);
    // SaveToFile's save: Kind None when saved, else the refusal.
    TPdfRefusal Save(const UnicodeString& path);
    // True when readers take the edited file as linearized: its first
    // object, read as they read it, is a linearization dictionary that
    // states its length, or leaves it unchecked (TLinearizationClaim).
    bool ClaimsLinearization() const;
    // True when the edited file changes something and still claims to be
    // linearized: its hints would describe a file that is no longer there.
    bool ClaimsStaleLinearization() const;
    // Why an edit that would claim a stale linearization is refused
    // (MalformedObject, at the linearization dictionary).
    TPdfRefusal StaleLinearizationRefusal() const;
    // The pass over the whole loaded file that writes the edited file to
    // write (a file, memory): the search for signatures that the plan left
    // to it made on the way. Kind None when it found none; else its verdict
    // (Signed). What write throws goes on.
    TPdfRefusal PassOverFile(const std::function<void(const TSplicedFile::TInspect&)>& write);
    // Kind None when readers count the edited file's positions from where
    // they counted the loaded file's; the refusal (UnsupportedXref) when a
    // "%PDF-" would come within their reach.
    TPdfRefusal HeaderReachRefusal() const;
    // Kind None when readers find the edited file's last "startxref" where
    // the edit put the loaded file's; the refusal (UnsupportedXref) when the
    // edit would move it out of their reach.
    TPdfRefusal StartXrefReachRefusal() const;

    // The loaded file and the edit's splices: read from disk only where the
    // edit looks, the rest copied file to file when saving.
    TSplicedFile File;
    // The file loaded (empty for bytes from memory) and what it was then, so
    // that saving over it can check it is still that version.
    UnicodeString LoadedPath;
    TFileIdentity LoadedVersion;
    // What GetStream hands out.
    TMemoryStream EditedCopy;
    // Why the last load, edit or save failed (GetRefusal).
    TPdfRefusal Refusal;
    TCatalogEdit Edit{File};
    // Set by a successful plan of a file read lazily: the pass is to search
    // it for signatures. Its verdict, once made, holds for every later pass.
    bool SearchPending = false;
    TPdfRefusal SearchVerdict;
};
