#include "pdf/PdfCatalogEditor.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "foundation/SaveByTempFile.h"
#include "pdf/PdfDictionary.h"
#include "pdf/PdfLexer.h"
#include "pdf/PdfTextSearch.h"
#include "platform/Exceptions.h"

namespace {

// Readers find the header "%PDF-" where it starts within this many bytes of
// the file's start, and then count every position from it.
constexpr int64_t kHeaderSearch = 1024;

}  // namespace

TPdfCatalogEditor::TPdfCatalogEditor() = default;

TPdfCatalogEditor::~TPdfCatalogEditor() = default;

bool TPdfCatalogEditor::Refuse(TPdfRefusalKind kind, std::string text) {
    return ::Refuse(Refusal, kind, std::move(text));
}

bool TPdfCatalogEditor::RefuseCurrentException(TPdfRefusalKind otherwise) {
    try {
        throw;
    } catch (const EFileChanged& error) {
        return Refuse(TPdfRefusalKind::Changed, error.what());
    } catch (const std::bad_alloc&) {
        return Refuse(TPdfRefusalKind::TooLarge, "not enough memory");
    } catch (const std::exception& error) {
        return Refuse(otherwise, error.what());
    } catch (...) {
        return Refuse(otherwise, "unexpected failure");
    }
}

bool TPdfCatalogEditor::LoadFromFile(const UnicodeString& path) {
    Refusal = {};
    try {
        File.Open(path);
        File.SetStart(PdfTextSearch::FindFileHeader(File, kHeaderSearch).value_or(0));
        return true;
    } catch (...) {
        File.Clear();
        return RefuseCurrentException(TPdfRefusalKind::Unreadable);
    }
}

bool TPdfCatalogEditor::LoadFromMemory(const void* data, int64_t size) {
    Refusal = {};
    try {
        File.Assign(data, size);
        File.SetStart(PdfTextSearch::FindFileHeader(File, kHeaderSearch).value_or(0));
        return true;
    } catch (...) {
        File.Clear();
        return RefuseCurrentException(TPdfRefusalKind::Unreadable);
    }
}

void TPdfCatalogEditor::NoteHeaderPlace() {
    if (Refusal.Kind != TPdfRefusalKind::BrokenXref && Refusal.Kind != TPdfRefusalKind::NoStartXref) return;
    if (File.Start() > 0) {
        Refusal.Text += " (positions counted from the %PDF- header at " + std::to_string(File.Start()) + ")";
        return;
    }
    // A header further on, where readers no longer look for it: they count
    // from the file's start, as this reading did.
    const int64_t header = PdfTextSearch::FindFileHeader(File, 64 * 1024).value_or(-1);
    if (header >= kHeaderSearch)
        Refusal.Text += "; the %PDF- header stands at " + std::to_string(header) + ", beyond the first " +
                        std::to_string(kHeaderSearch) + " bytes in which readers look for it";
}

const TMemoryStream& TPdfCatalogEditor::GetStream() {
    File.Materialize();
    EditedCopy.Clear();
    if (File.FileSize() > 0) EditedCopy.Write(File.FileBytes(0, File.FileSize()), File.FileSize());
    EditedCopy.SetPosition(0);
    return EditedCopy;
}

bool TPdfCatalogEditor::ClaimsLinearization() const {
    const TBytes head = Window(0, 1024);
    // The first dictionary in the file, that of its first object.
    const std::string_view bytes(reinterpret_cast<const char*>(head.data()), head.size());
    const size_t open = bytes.find("<<");
    if (open == std::string_view::npos) return false;
    const std::optional<std::string_view> text = TPdfLexer(head).DictionaryText(open);
    if (!text) return false;
    const TPdfDictionary dictionary(*text);
    const std::optional<TPdfDictionary::TKey> length = dictionary.Find("/L");
    if (!dictionary.Find("/Linearized") || !length) return false;
    const std::optional<TPdfDecimal> stated =
        ReadDecimal(*text, length->Value, PdfLimits::LargestPosition, TPdfBytes::Whole);
    return stated && !stated->TooLarge && stated->Value == File.EditedSize();
}

// True when the edited file changes something and still has the length that
// the linearization dictionary in its first object states, so that readers
// would take it as linearized.
bool TPdfCatalogEditor::StaysLinearized() const { return ClaimsLinearization() && File.ChangesAnything(); }
