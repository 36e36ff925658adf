#include "pdf/SignatureCheck.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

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

}  // namespace

std::optional<std::string> TSignatureCheck::ObjectText(const TXrefEntry& entry) {
    // Why an object stream cannot be read is dropped with the rest: the
    // value is one that cannot be read, as below.
    if (entry.Kind == TXrefEntryKind::Compressed) return Objects.ObjectText(entry).ValueOrNothing();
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

TPdfRefusal TSignatureCheck::RuleOut(const TXrefEntry& root) {
    const TPdfRefusal marked = RuleOutByForm(root);
    if (!Prepared) {
        ObjectStreamsFound = ObjectStreams();
        Prepared = true;
    }
    return marked;
}

// A catalog or form that cannot be read (inside an encrypted object stream,
// say) refuses nothing by itself: why it cannot is dropped where it is read.
TPdfRefusal TSignatureCheck::RuleOutByForm(const TXrefEntry& root) {
    // A catalog that cannot be read is refused by its own reading; a form
    // that cannot be read may be there.
    HasForm = true;
    // Each dictionary is walked once (a catalog may hold many keys).
    const std::optional<std::string> catalog = ObjectText(root);
    if (!catalog) return {};
    const TPdfDictionary catalogKeys(*catalog);
    if (!catalogKeys.IsWellFormed()) return {};
    if (catalogKeys.Find("/Perms"))
        return {TPdfRefusalKind::Signed, "the catalog holds /Perms: the file is certified or signed"};
    const std::optional<std::string> form = ResolveValue(catalogKeys.ValueOf("/AcroForm").value_or("null"));
    if (!form) return {};
    HasForm = TPdfDictionary::Opening(*form).has_value();
    if (!HasForm) return {};
    const TPdfDictionary formKeys(*form);
    if (!formKeys.IsWellFormed()) return {};
    const std::optional<std::string> flags = ResolveValue(formKeys.ValueOf("/SigFlags").value_or(""));
    const std::optional<int64_t> value = flags ? ReadInteger(*flags) : std::nullopt;
    if (!value) return {};
    if ((*value & kSignaturesExist) != 0)
        return {TPdfRefusalKind::Signed, "the form's /SigFlags " + *flags + " mark the file as signed"};
    if ((*value & kAppendOnly) != 0)
        return {TPdfRefusalKind::Signed, "the form's /SigFlags " + *flags + " allow changes only by appending"};
    return {};
}

std::vector<TSignatureSearch::TStreamData> TSignatureCheck::ObjectStreams() {
    std::vector<int64_t> numbers;
    for (const TXrefStreamRecord& record : Index.Streams)
        for (int64_t row = 0; row < record.Data.RowCount(); ++row) {
            const TXrefStreamRow entry = record.Data.Row(row);
            if (entry.Type == 2) numbers.push_back(entry.Field2);
        }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::vector<TSignatureSearch::TStreamData> streams;
    for (const int64_t number : numbers) {
        // A stream that no entry lists in use holds nothing that readers can
        // read, so no signature that they verify.
        const std::optional<TXrefEntry> entry = number > 0 && number <= std::numeric_limits<int32_t>::max()
                                                    ? Index.Find(static_cast<int32_t>(number))
                                                    : std::nullopt;
        if (!entry || entry->Kind != TXrefEntryKind::InUse || entry->Offset >= File.LoadedSize()) continue;
        streams.push_back(LocateObjectStream(*entry));
    }
    return streams;
}

// The stream's dictionary and where its data stands: after "stream" and its
// line end, /Length bytes up to "endstream".
TSignatureSearch::TStreamData TSignatureCheck::LocateObjectStream(const TXrefEntry& entry) {
    TSignatureSearch::TStreamData stream;
    stream.Number = entry.ObjectNumber;
    stream.DataPosition = File.Start() + entry.Offset;
    const auto failed = [&](const char* why) {
        stream.Failure = why;
        return stream;
    };
    if (Index.Encrypted) return failed("the file is encrypted");
    constexpr int64_t kHeadWindow = 512;
    const TSplicedFile::TBytes window = File.Window(entry.Offset, kHeadWindow);
    const std::optional<size_t> start = PdfObjectWindow::DictionaryAfterHeader(window, entry.ObjectNumber);
    std::string dictionary = PdfObjectWindow::DictionaryAt(File, window, entry.Offset, start);
    const TPdfDictionary keys(dictionary);
    if (dictionary.empty() || !keys.IsWellFormed()) return failed("no header \"N G obj\" or no dictionary");
    const int64_t afterDictionary = entry.Offset + static_cast<int64_t>(*start + dictionary.size());
    const TSplicedFile::TBytes head = File.Window(afterDictionary, 64);
    const TPdfLexer lexer(head);
    size_t keyword = lexer.SkipWhite(0);
    if (!lexer.HasAt(keyword, "stream")) return failed("no \"stream\" after the dictionary");
    keyword += 6;
    if (head[keyword] == '\r') ++keyword;
    if (head[keyword] != '\n') return failed("no line end after \"stream\"");
    const int64_t dataPosition = afterDictionary + static_cast<int64_t>(keyword) + 1;
    const std::optional<std::string> length = ResolveValue(keys.ValueOf("/Length").value_or(""));
    const std::optional<int64_t> value = length ? ReadInteger(*length) : std::nullopt;
    if (!value) return failed("/Length cannot be read");
    if (*value > File.LoadedSize() - dataPosition || !TPdfLexer(File.Window(dataPosition + *value, 11)).EndsStreamAt(0))
        return failed("its data does not end at \"endstream\"");
    stream.DataPosition = File.Start() + dataPosition;
    stream.DataLength = *value;
    stream.Dictionary = std::move(dictionary);
    return stream;
}
