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
// appending.

#include <limits>
#include <string>
#include <string_view>

#include "foundation/NullValues.h"
#include "pdf/PdfCatalogEditor.h"
#include "pdf/PdfScanner.h"
#include "pdf/PdfSyntax.h"

using orvik::IsNullInt;

namespace {

// The value that starts at pos in text ("" when none).
UnicodeString ValueAt(const UnicodeString& text, int pos) {
    const int end = TPdfSyntax::SkipValue(text, pos);
    return end == 0 ? UnicodeString() : text.SubString(pos, end - pos);
}

// The value of key in a dictionary text ("" when absent).
UnicodeString EntryValue(const UnicodeString& dictionary, const UnicodeString& key) {
    const int at = TPdfSyntax::FindKey(dictionary, key);
    return at == 0 ? UnicodeString() : ValueAt(dictionary, TPdfSyntax::ValueAfterKey(dictionary, at));
}

// The whole text as a decimal number; false when it is not one.
bool ReadInteger(const UnicodeString& text, int64_t& value) {
    value = 0;
    if (text.IsEmpty() || text.Length() > 18) return false;
    for (int p = 1; p <= text.Length(); ++p) {
        if (text[p] < u'0' || text[p] > u'9') return false;
        value = value * 10 + (text[p] - u'0');
    }
    return true;
}

// /SigFlags bits: signatures exist; the file may be changed only by appending.
constexpr int64_t kSignaturesExist = 1;
constexpr int64_t kAppendOnly = 2;

constexpr std::string_view kSignatureName = "ByteRange";

}  // namespace

bool TPdfCatalogEditor::ObjectText(const TXrefEntry& entry, UnicodeString& text) {
    text = {};
    if (entry.Kind == TXrefEntryKind::Compressed) return CompressedObjectText(entry, text);
    if (entry.Kind != TXrefEntryKind::InUse) return false;
    const TBytes window = Window(entry.Offset, ObjectWindow);
    // The header as the edit reads it: the object's number, then "G obj".
    const int32_t start = ValueAfterHeader(window, entry.ObjectNumber, -1);
    if (IsNullInt(start)) return false;
    if (TPdfScanner(window).HasAt(start, "<<")) {
        text = DictionaryAt(window, entry.Offset, start);
        return !text.IsEmpty() && TPdfSyntax::IsWellFormedDictionary(text);
    }
    // Any other value read here (a number) is short.
    text = ValueAt(UnicodeString::FromBytes(window.data() + start, window.size() - static_cast<size_t>(start)), 1);
    return !text.IsEmpty();
}

bool TPdfCatalogEditor::ResolveValue(const UnicodeString& value, UnicodeString& resolved, int32_t& object) {
    int64_t number = 0;
    int64_t generation = 0;
    int r = 0;
    object = 0;
    resolved = {};
    if (!TPdfSyntax::ReadReference(value, 1, number, generation, r) || r != value.Length()) {
        resolved = value;
        return true;
    }
    if (number > std::numeric_limits<int32_t>::max()) return false;
    object = static_cast<int32_t>(number);
    // A file without cross-reference data: only its catalog is located.
    if (Entries.empty() && XrefStreams.empty()) return false;
    const std::optional<TXrefEntry> entry = ResolveReference(object, generation);
    return !entry || ObjectText(*entry, resolved);
}

bool TPdfCatalogEditor::RuleOutSignatures(const TXrefEntry& root) {
    // A form that cannot be read (inside an encrypted object stream, say)
    // refuses nothing by itself: what its reading recorded goes.
    const TPdfRefusal before = Refusal;
    if (!RuleOutSignaturesByForm(root)) return false;
    Refusal = before;
    const int64_t at = SignatureNamePosition();
    if (at < 0) return true;
    return Refuse(TPdfRefusalKind::Signed, "/ByteRange at " + std::to_string(at) + ": the file carries a signature");
}

bool TPdfCatalogEditor::RuleOutSignaturesByForm(const TXrefEntry& root) {
    UnicodeString catalog;
    // A catalog that cannot be read is refused by its own reading.
    if (!ObjectText(root, catalog) || !TPdfSyntax::IsWellFormedDictionary(catalog)) return true;
    if (TPdfSyntax::FindKey(catalog, u"/Perms") != 0)
        return Refuse(TPdfRefusalKind::Signed, "the catalog holds /Perms: the file is certified or signed");
    UnicodeString form;
    int32_t object = 0;
    if (!ResolveValue(EntryValue(catalog, u"/AcroForm"), form, object) || !TPdfSyntax::IsWellFormedDictionary(form))
        return true;
    UnicodeString flags;
    int64_t value = 0;
    if (!ResolveValue(EntryValue(form, u"/SigFlags"), flags, object) || !ReadInteger(flags, value)) return true;
    if ((value & kSignaturesExist) != 0)
        return Refuse(TPdfRefusalKind::Signed, "the form's /SigFlags " + flags.ToUtf8() + " mark the file as signed");
    if ((value & kAppendOnly) != 0)
        return Refuse(TPdfRefusalKind::Signed,
                      "the form's /SigFlags " + flags.ToUtf8() + " allow changes only by appending");
    return true;
}

int64_t TPdfCatalogEditor::SignatureNamePosition() {
    if (SignatureName) return *SignatureName;
    int64_t found = -1;
    File.ScanLoaded(ScanWindow, TPdfScanner::LongestNameToken(kSignatureName) - 1,
                    [&](int64_t position, const uint8_t* bytes, int64_t size, bool last) {
                        const int64_t at = TPdfScanner::FindName(bytes, size, kSignatureName, !last);
                        if (at >= 0) found = position + at;
                        return found < 0;
                    });
    SignatureName = found;
    return found;
}
