#pragma once
// Signed files: an edit in place would break every signature (its
// /ByteRange would no longer name the signed bytes), so such a file is
// refused before any file takes the edited bytes. Every signature dictionary
// holds a /ByteRange name: one search of the file's bytes and of its object
// streams' decoded data (TSignatureSearch) so finds every signature,
// whichever revision made it and however its field is reached (the form, a
// page's annotations, a widget below a field of another type). The catalog's
// /Perms and the form's /SigFlags tell besides, also of a form that allows
// changes only by appending. The catalog and form are read through the
// index's entries.
//
// The search of the whole file is made once the edit is planned: over bytes
// held in memory at once, over a file read lazily by the one pass that writes
// the edited file out (see TLazyFileBuffer::ReadThrough), so that nothing
// reads the whole file before that.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/CompressedObjects.h"
#include "pdf/PdfRefusal.h"
#include "pdf/SignatureSearch.h"
#include "pdf/SplicedFile.h"
#include "pdf/XrefEntry.h"
#include "pdf/XrefIndex.h"

class TSignatureCheck {
public:
    // Reads file's objects as index lists them, those in object streams
    // through objects. All outlive the check.
    TSignatureCheck(const TSplicedFile& file, const TXrefIndex& index, TCompressedObjects& objects)
        : File(file), Index(index), Objects(objects) {}

    // Forgets what the search needs: the loaded bytes may have changed.
    void Forget() { Prepared = false; }
    // Kind None when the catalog (root's object) and its form do not mark
    // the file signed: no /Perms in the catalog, no /SigFlags in its form
    // marking signatures or changes by appending only. Otherwise the
    // refusal (Signed). Either way what the search of the whole file needs
    // is read.
    TPdfRefusal RuleOut(const TXrefEntry& root);
    // After RuleOut: the search of the whole file, fresh.
    TSignatureSearch PendingSearch() const { return TSignatureSearch(File.Start(), ObjectStreamsFound, HasForm); }

    // The text of the value (a dictionary, a number) of the object that
    // entry lists in use or inside an object stream; nothing when it cannot
    // be read: its header or value is not well formed, its kind is unknown,
    // its object stream cannot be read.
    std::optional<std::string> ObjectText(const TXrefEntry& entry);
    // A reference's object text (empty for a reference that stands for
    // null), any other value as it stands; nothing as ObjectText.
    std::optional<std::string> ResolveValue(std::string_view value);

private:
    // The catalog's and form's part: the refusal (Signed) when they mark
    // the file signed; Kind None otherwise, also when they cannot be read
    // (the search of the file's bytes still tells). Sets HasForm.
    TPdfRefusal RuleOutByForm(const TXrefEntry& root);
    // Every object stream that the cross-reference data names as holding
    // objects, as the search needs it.
    std::vector<TSignatureSearch::TStreamData> ObjectStreams();
    TSignatureSearch::TStreamData LocateObjectStream(const TXrefEntry& entry);

    const TSplicedFile& File;
    const TXrefIndex& Index;
    TCompressedObjects& Objects;
    // What the search needs, once Prepared: whether the catalog has a form
    // (or may have one: it cannot be read), and the object streams.
    bool Prepared = false;
    bool HasForm = true;
    std::vector<TSignatureSearch::TStreamData> ObjectStreamsFound;
};
