#include "pdf/SignatureCheck.h"

#include <limits>
#include <string>
#include <string_view>

#include "pdf/PdfDecimal.h"
#include "pdf/PdfDictionary.h"
#include "pdf/PdfLexer.h"
#include "pdf/PdfObjectWindow.h"

namespace {

// The whole text as a decimal number of at most eighteen digits; nothing
// when it is not one.
std::optional<int64_t> ReadInteger(std::string_view text) {
    const std::optional<TPdfDecimal> number = ReadWholeDecimal(text, 999'999'999'999'999'999);
    if (!number || number->Width > 18) return std::nullopt;
    return number->Value;
}

// /SigFlags bits: signatures exist; the file may be changed only by appending.
constexpr int64_t kSignaturesExist = 1;
constexpr int64_t kAppendOnly = 2;

constexpr std::string_view kSignatureName = "ByteRange";

}  // namespace

std::optional<std::string> TSignatureCheck::ObjectText(const TXrefEntry& entry) {
    if (entry.Kind == TXrefEntryKind::Compressed) return Objects.ObjectText(entry);
    if (entry.Kind != TXrefEntryKind::InUse) return std::nullopt;
    const TSplicedFile::TBytes window = File.Window(entry.Offset, PdfLimits::ObjectWindow);
    // The header as the edit reads it: the object's number, then "G obj".
    const std::optional<size_t> start = PdfObjectWindow::ValueAfterHeader(window, entry.ObjectNumber, -1);
    if (!start) return std::nullopt;
    const TPdfLexer lexer(window);
    if (lexer.HasAt(*start, "<<")) {
        std::string text = PdfObjectWindow::DictionaryAt(File, window, entry.Offset, start);
        if (text.empty() || !TPdfDictionary(text).IsWellFormed()) return std::nullopt;
        return text;
    }
    // Any other value read here (a number) is short.
    const std::optional<size_t> end = lexer.ValueEnd(*start);
    if (!end) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(window.data()) + *start, *end - *start);
}

std::optional<std::string> TSignatureCheck::ResolveValue(std::string_view value) {
    const std::optional<TPdfReference> reference = TPdfLexer(value).ReferenceAt(0);
    if (!reference || reference->End != value.size()) return std::string(value);
    if (reference->Number > std::numeric_limits<int32_t>::max()) return std::nullopt;
    // A file without cross-reference data: only its catalog is located.
    if (Index.IsEmpty()) return std::nullopt;
    const std::optional<TXrefEntry> entry =
        Index.Resolve(static_cast<int32_t>(reference->Number), reference->Generation);
    if (!entry) return std::string();
    return ObjectText(*entry);
}

bool TSignatureCheck::RuleOut(const TXrefEntry& root) {
    // A form that cannot be read (inside an encrypted object stream, say)
    // refuses nothing by itself: what its reading recorded goes.
    const TPdfRefusal before = Refusal;
    if (!RuleOutByForm(root)) return false;
    Refusal = before;
    const std::optional<int64_t> at = SignatureNamePosition();
    if (!at) return true;
    return Refuse(Refusal, TPdfRefusalKind::Signed, {"/ByteRange", std::nullopt, *at}, "the file carries a signature");
}

bool TSignatureCheck::RuleOutByForm(const TXrefEntry& root) {
    // A catalog that cannot be read is refused by its own reading.
    // Each dictionary is walked once (a catalog may hold many keys).
    const std::optional<std::string> catalog = ObjectText(root);
    if (!catalog) return true;
    const TPdfDictionary catalogKeys(*catalog);
    if (!catalogKeys.IsWellFormed()) return true;
    if (catalogKeys.Find("/Perms"))
        return Refuse(Refusal, TPdfRefusalKind::Signed, "the catalog holds /Perms: the file is certified or signed");
    const std::optional<std::string> form = ResolveValue(catalogKeys.ValueOf("/AcroForm").value_or(""));
    if (!form) return true;
    const TPdfDictionary formKeys(*form);
    if (!formKeys.IsWellFormed()) return true;
    const std::optional<std::string> flags = ResolveValue(formKeys.ValueOf("/SigFlags").value_or(""));
    const std::optional<int64_t> value = flags ? ReadInteger(*flags) : std::nullopt;
    if (!value) return true;
    if ((*value & kSignaturesExist) != 0)
        return Refuse(Refusal, TPdfRefusalKind::Signed, "the form's /SigFlags " + *flags + " mark the file as signed");
    if ((*value & kAppendOnly) != 0)
        return Refuse(Refusal, TPdfRefusalKind::Signed,
                      "the form's /SigFlags " + *flags + " allow changes only by appending");
    return true;
}

std::optional<int64_t> TSignatureCheck::SignatureNamePosition() {
    if (Searched) return SignatureName;
    SignatureName.reset();
    File.ScanLoaded(PdfLimits::ScanWindow, LongestNameToken(kSignatureName) - 1,
                    [&](int64_t position, const uint8_t* bytes, int64_t size, bool last) {
                        const std::optional<size_t> at = FindNameToken(
                            std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size)),
                            kSignatureName, !last);
                        if (at) SignatureName = position + static_cast<int64_t>(*at);
                        return !SignatureName;
                    });
    Searched = true;
    return SignatureName;
}
