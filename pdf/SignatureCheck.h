#pragma once
// Signed files: an edit in place would break every signature (its
// /ByteRange would no longer name the signed bytes), so such a file is
// refused before any byte changes. A signature signs the file's bytes but its
// own /Contents, which must therefore stand in the file as they are, outside
// any compressed or encrypted stream, and so does the dictionary around them,
// whose names are never encrypted. One search of the file's bytes for a
// /ByteRange name so finds every signature, whichever revision made it and
// however its field is reached (the form, a page's annotations, a widget
// below a field of another type). The catalog's /Perms and the form's
// /SigFlags tell besides, also of a form that allows changes only by
// appending. The catalog and form are read through the index's entries.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pdf/CompressedObjects.h"
#include "pdf/PdfRefusal.h"
#include "pdf/SplicedFile.h"
#include "pdf/XrefEntry.h"
#include "pdf/XrefIndex.h"

class TSignatureCheck {
public:
    // Reads file's objects as index lists them, those in object streams
    // through objects; refusals go to refusal. All outlive the check.
    TSignatureCheck(const TSplicedFile& file, const TXrefIndex& index, TCompressedObjects& objects,
                    TPdfRefusal& refusal)
        : File(file), Index(index), Objects(objects), Refusal(refusal) {}

    // Forgets the search's result: the loaded bytes may have changed.
    void Forget() { Searched = false; }
    // True when the edit breaks no signature or certification: no /Perms in
    // the catalog (root's object), no /SigFlags in its form marking
    // signatures or changes by appending only, and no /ByteRange name
    // anywhere in the loaded file. Otherwise the refusal is recorded
    // (Signed) and the result is false.
    bool RuleOut(const TXrefEntry& root);

    // The text of the value (a dictionary, a number) of the object that
    // entry lists in use or inside an object stream; nothing when it cannot
    // be read: its header or value is not well formed, its kind is unknown,
    // its object stream cannot be read.
    std::optional<std::string> ObjectText(const TXrefEntry& entry);
    // A reference's object text (empty for a reference that stands for
    // null), any other value as it stands; nothing as ObjectText.
    std::optional<std::string> ResolveValue(std::string_view value);

private:
    // The catalog's and form's part: false, with the refusal recorded, when
    // they mark the file signed; true otherwise, also when they cannot be
    // read (the search of the file's bytes still tells).
    bool RuleOutByForm(const TXrefEntry& root);
    // Where the first /ByteRange name stands in the loaded file; nothing
    // when nowhere. Searched once until Forget, in windows.
    std::optional<int64_t> SignatureNamePosition();

    const TSplicedFile& File;
    const TXrefIndex& Index;
    TCompressedObjects& Objects;
    TPdfRefusal& Refusal;
    // The search's result, once Searched.
    bool Searched = false;
    std::optional<int64_t> SignatureName;
};
