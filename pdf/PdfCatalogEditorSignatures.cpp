// Signed files: an edit in place would break every signature (its
// /ByteRange would no longer name the signed bytes), so such a file is
// refused before any byte changes. The catalog's /Perms, the form's
// /SigFlags and the form's signature fields that hold a value tell. Where the
// form cannot be read (encrypted object streams, a damaged or very large
// form), the file's own bytes still tell: a signature's dictionary, with its
// /ByteRange, always stands among them as plain text.

#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include "pdf/PdfCatalogEditor.h"
#include "pdf/PdfScanner.h"
#include "pdf/PdfSyntax.h"

namespace {

// Form fields read at most: a signature in a larger form cannot be ruled
// out, and such a file is refused.
constexpr size_t kMostFormObjects = 4096;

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

// True when value is the reference "n g R"; its object number in number.
bool IsReference(const UnicodeString& value, int64_t& number) {
    int r = 0;
    return TPdfSyntax::ReadReference(value, 1, number, r) && r == value.Length();
}

}  // namespace

bool TPdfCatalogEditor::ObjectText(int32_t number, UnicodeString& text) {
    text = {};
    std::optional<TXrefEntry> entry;
    if (Entries.empty() && XrefStreams.empty()) {
        // A file without cross-reference data: only its catalog is located.
        if (number != RootEntry.ObjectNumber) return false;
        entry = RootEntry;
    } else {
        entry = FindEntry(number);
        // Not listed in use: a reference to it stands for null.
        if (!entry) return true;
    }
    if (entry->Kind == TXrefEntryKind::Compressed) return CompressedObjectText(*entry, text);
    if (entry->Kind != TXrefEntryKind::InUse) return false;
    const TBytes window = Window(entry->Offset, ObjectWindow);
    const UnicodeString head = UnicodeString::FromBytes(window.data(), window.size());
    // "N G obj", then the value.
    int p = TPdfSyntax::SkipSpace(head, 1);
    UnicodeString header[3];
    for (UnicodeString& token : header) {
        const int end = TPdfSyntax::SkipValue(head, p);
        if (end == 0) return false;
        token = head.SubString(p, end - p);
        p = TPdfSyntax::SkipSpace(head, end);
    }
    int64_t generation = 0;
    if (header[0] != UnicodeString::FromAscii(std::to_string(number)) || !ReadInteger(header[1], generation) ||
        header[2] != u"obj")
        return false;
    if (p + 1 <= head.Length() && head[p] == u'<' && head[p + 1] == u'<') {
        text = DictionaryAt(window, entry->Offset, p - 1);
        return !text.IsEmpty() && TPdfSyntax::IsWellFormedDictionary(text);
    }
    text = ValueAt(head, p);
    if (text.IsEmpty() && p <= head.Length()) {
        // An array longer than the window.
        const int64_t start = entry->Offset + p - 1;
        const TBytes longer = Window(start, std::min<int64_t>(File.EditedSize() - start, LongestDictionary));
        text = ValueAt(UnicodeString::FromBytes(longer.data(), longer.size()), 1);
    }
    return !text.IsEmpty();
}

bool TPdfCatalogEditor::ResolveValue(const UnicodeString& value, UnicodeString& resolved, int32_t& object) {
    int64_t number = 0;
    object = 0;
    if (!IsReference(value, number)) {
        resolved = value;
        return true;
    }
    if (number > std::numeric_limits<int32_t>::max()) return false;
    object = static_cast<int32_t>(number);
    return ObjectText(object, resolved);
}

bool TPdfCatalogEditor::RuleOutSignatures() {
    if (RuleOutSignaturesByForm() || Refusal.Kind == TPdfRefusalKind::Signed) return !Refusal;
    // The form could not be read whole. A signature signs the file's bytes
    // but its own /Contents, which must therefore stand in the file as they
    // are, outside any compressed or encrypted stream, and so does the
    // dictionary around them, whose names are never encrypted. Without a
    // /ByteRange name anywhere in the file, nothing is signed.
    const uint8_t* bytes = File.LoadedBytes(0, File.LoadedSize());
    const int64_t byteRange = TPdfScanner::FindName(bytes, File.LoadedSize(), "ByteRange");
    if (byteRange < 0) {
        Refusal = {};
        return true;
    }
    Refusal = {TPdfRefusalKind::FormUnreadable,
               Refusal.Text + "; /ByteRange at " + std::to_string(byteRange) + ": a signature cannot be ruled out"};
    return false;
}

bool TPdfCatalogEditor::RuleOutSignaturesByForm() {
    UnicodeString catalog;
    // A catalog that cannot be read is refused by its own reading.
    if (!ObjectText(RootObjectNumber, catalog) || catalog.IsEmpty()) return true;
    if (TPdfSyntax::FindKey(catalog, u"/Perms") != 0)
        return Refuse(TPdfRefusalKind::Signed, "the catalog holds /Perms: the file is certified or signed");
    const UnicodeString formValue = EntryValue(catalog, u"/AcroForm");
    if (formValue.IsEmpty()) return true;
    UnicodeString form;
    int32_t formObject = 0;
    if (!ResolveValue(formValue, form, formObject))
        return Refuse(TPdfRefusalKind::FormUnreadable,
                      "the form dictionary (object " + std::to_string(formObject) + ") cannot be read");
    if (form.IsEmpty() || form == u"null") return true;
    if (!TPdfSyntax::IsWellFormedDictionary(form))
        return Refuse(TPdfRefusalKind::FormUnreadable, "the form dictionary is not a well-formed dictionary");

    const UnicodeString flagsValue = EntryValue(form, u"/SigFlags");
    if (!flagsValue.IsEmpty()) {
        UnicodeString flags;
        int32_t flagsObject = 0;
        int64_t value = 0;
        // An empty text: a reference to no object, which stands for null.
        if (!ResolveValue(flagsValue, flags, flagsObject) || (!flags.IsEmpty() && !ReadInteger(flags, value)))
            return Refuse(TPdfRefusalKind::FormUnreadable, "the form's /SigFlags cannot be read");
        if ((value & 1) != 0)
            return Refuse(TPdfRefusalKind::Signed,
                          "the form's /SigFlags " + flags.ToUtf8() + " mark the file as signed");
    }
    return RuleOutSignatureFields(form);
}

// Walks the form's fields (and their kids where the field type may be a
// signature's) for a signature field that holds a value.
bool TPdfCatalogEditor::RuleOutSignatureFields(const UnicodeString& form) {
    struct TField {
        UnicodeString Value;  // a reference or a dictionary
        UnicodeString Type;   // /FT inherited from the parent, "" when none
    };
    std::vector<TField> pending;
    std::unordered_set<int32_t> seen;
    size_t read = 0;
    // The items of an array value, or of the array object it refers to.
    const auto addItems = [&](const UnicodeString& value, const UnicodeString& type) {
        UnicodeString array;
        int32_t object = 0;
        if (value.IsEmpty()) return true;
        if (!ResolveValue(value, array, object)) return false;
        if (array.IsEmpty() || array == u"null") return true;
        if (array[1] != u'[') return false;
        for (int p = TPdfSyntax::SkipSpace(array, 2); p <= array.Length() && array[p] != u']';) {
            const int end = TPdfSyntax::SkipValue(array, p);
            if (end == 0) return false;
            pending.push_back({array.SubString(p, end - p), type});
            p = TPdfSyntax::SkipSpace(array, end);
        }
        return true;
    };
    const auto unreadable = [&](const std::string& what) { return Refuse(TPdfRefusalKind::FormUnreadable, what); };
    if (!addItems(EntryValue(form, u"/Fields"), {})) return unreadable("the form's /Fields cannot be read");
    while (!pending.empty()) {
        const TField field = pending.back();
        pending.pop_back();
        UnicodeString dictionary;
        int32_t object = 0;
        int64_t number = 0;
        if (IsReference(field.Value, number) && !seen.insert(static_cast<int32_t>(number)).second) continue;
        if (++read > kMostFormObjects)
            return unreadable("more than " + std::to_string(kMostFormObjects) + " form fields");
        const std::string name =
            "form field" + (number > 0 ? " (object " + std::to_string(number) + ")" : std::string());
        if (!ResolveValue(field.Value, dictionary, object)) return unreadable(name + " cannot be read");
        if (dictionary.IsEmpty() || dictionary == u"null") continue;
        if (!TPdfSyntax::IsWellFormedDictionary(dictionary)) return unreadable(name + " is not a dictionary");
        const int typeKey = TPdfSyntax::FindKey(dictionary, u"/FT");
        const UnicodeString type =
            typeKey == 0 ? field.Type
                         : TPdfSyntax::DecodedName(dictionary, TPdfSyntax::ValueAfterKey(dictionary, typeKey));
        if (type == u"/Sig") {
            const UnicodeString value = EntryValue(dictionary, u"/V");
            if (!value.IsEmpty() && value != u"null")
                return Refuse(TPdfRefusalKind::Signed, "signature " + name + " holds a signature");
        }
        // Below a field of another type lie its widgets, no signatures.
        if ((type.IsEmpty() || type == u"/Sig") && !addItems(EntryValue(dictionary, u"/Kids"), type))
            return unreadable(name + ": /Kids cannot be read");
    }
    return true;
}
