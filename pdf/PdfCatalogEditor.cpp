#include "pdf/PdfCatalogEditor.h"

#include <sys/stat.h>

#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "foundation/SaveByTempFile.h"
#include "pdf/LinearizationClaim.h"
#include "pdf/PdfTextSearch.h"
#include "pdf/XrefReader.h"
#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/LazyFileBuffer.h"
#include "platform/PlainFile.h"

namespace {

// Readers find the header "%PDF-" where it starts within this many bytes of
// the file's start, and then count every position from it.
constexpr int64_t kHeaderSearch = 1024;

// ": " and why a save failed, for the end of a refusal's text; "" when it
// does not say.
std::string SaveReason(const orvik::TSaveByTempFile& save) {
    const UnicodeString& reason = save.GetFailureReason();
    return reason.IsEmpty() ? std::string() : ": " + reason.ToUtf8();
}

}  // namespace

TPdfCatalogEditor::TPdfCatalogEditor() = default;

TPdfCatalogEditor::~TPdfCatalogEditor() = default;

bool TPdfCatalogEditor::Keep(TPdfRefusal refusal) {
    Refusal = std::move(refusal);
    return !Refusal;
}

TPdfRefusal TPdfCatalogEditor::CurrentExceptionRefusal(TPdfRefusalKind otherwise) {
    try {
        throw;
    } catch (const EFileChanged& error) {
        return {TPdfRefusalKind::Changed, error.what()};
    } catch (const std::bad_alloc&) {
        return {TPdfRefusalKind::TooLarge, "not enough memory"};
    } catch (const std::exception& error) {
        return {otherwise, error.what()};
    } catch (...) {
        return {otherwise, "unexpected failure"};
    }
}

bool TPdfCatalogEditor::LoadFromFile(const UnicodeString& path) {
    LoadedPath = UnicodeString();
    LoadedVersion = {};
    SearchPending = false;
    SearchVerdict = {};
    try {
        TLazyFileBuffer loaded;
        loaded.Open(path);
        // A change within the grain of its time stamps would show in its
        // bytes alone: the version loaded is known by them.
        if (loaded.StampsMayMissChange()) loaded.TakeDigest();
        LoadedPath = loaded.Path();
        LoadedVersion = loaded.Identity();
        File.Open(std::move(loaded));
        File.SetStart(PdfTextSearch::FindFileHeader(File, kHeaderSearch).value_or(0));
        return Keep({});
    } catch (...) {
        File.Clear();
        LoadedPath = UnicodeString();
        LoadedVersion = {};
        return Keep(CurrentExceptionRefusal(TPdfRefusalKind::Unreadable));
    }
}

bool TPdfCatalogEditor::LoadFromMemory(const void* data, int64_t size) {
    LoadedPath = UnicodeString();
    LoadedVersion = {};
    SearchPending = false;
    SearchVerdict = {};
    try {
        File.Assign(data, size);
        File.SetStart(PdfTextSearch::FindFileHeader(File, kHeaderSearch).value_or(0));
        return Keep({});
    } catch (...) {
        File.Clear();
        return Keep(CurrentExceptionRefusal(TPdfRefusalKind::Unreadable));
    }
}

TPdfRefusal TPdfCatalogEditor::WithHeaderPlace(const TPdfRefusal& refusal) const {
    TPdfRefusal noted = refusal;
    if (noted.Kind != TPdfRefusalKind::BrokenXref && noted.Kind != TPdfRefusalKind::NoStartXref) return noted;
    if (File.Start() > 0) {
        noted.Text += " (positions counted from the %PDF- header at " + std::to_string(File.Start()) + ")";
        return noted;
    }
    // A header further on, where readers no longer look for it: they count
    // from the file's start, as this reading did.
    const std::optional<int64_t> header = PdfTextSearch::FindFileHeader(File, 64 * 1024);
    if (header && *header >= kHeaderSearch)
        noted.Text += "; the %PDF- header stands at " + std::to_string(*header) + ", beyond the first " +
                      std::to_string(kHeaderSearch) + " bytes in which readers look for it";
    return noted;
}

namespace {

// Ends a pass early: the search found a signature.
struct TSignatureFound {};

}  // namespace

TPdfRefusal TPdfCatalogEditor::PassOverFile(const std::function<void(const TSplicedFile::TInspect&)>& write) {
    if (!SearchPending && !SearchVerdict) {
        write(nullptr);
        return {};
    }
    if (SearchVerdict) return SearchVerdict;
    TSignatureSearch search = Edit.PendingSearch();
    try {
        write([&](int64_t position, const uint8_t* bytes, int64_t size, bool last) {
            search.Inspect(position, bytes, size, last);
            if (search.Found()) throw TSignatureFound();
        });
    } catch (const TSignatureFound&) {
    }
    SearchVerdict = search.Result();
    SearchPending = false;
    return SearchVerdict;
}

const TMemoryStream& TPdfCatalogEditor::GetStream() {
    EditedCopy.Clear();
    TPdfRefusal failure;
    try {
        failure = PassOverFile([&](const TSplicedFile::TInspect& inspect) { File.ReadIntoMemory(inspect); });
        if (!failure && File.FileSize() > 0) EditedCopy.Write(File.FileBytes(0, File.FileSize()), File.FileSize());
    } catch (...) {
        failure = CurrentExceptionRefusal(TPdfRefusalKind::Unreadable);
    }
    // A refusal that the last load, edit or save left is the one told.
    if (!Refusal) Refusal = failure;
    EditedCopy.SetPosition(0);
    return EditedCopy;
}

bool TPdfCatalogEditor::ClaimsLinearization() const { return TLinearizationClaim::Of(File).At(File.EditedSize()); }

bool TPdfCatalogEditor::ClaimsStaleLinearization() const { return File.ChangesAnything() && ClaimsLinearization(); }

TPdfRefusal TPdfCatalogEditor::StaleLinearizationRefusal() const {
    const TLinearizationClaim claim = TLinearizationClaim::Of(File);
    const TPdfPlace where{"linearization dictionary", claim.ObjectNumber, claim.Position};
    if (claim.AnyLength)
        return TPdfRefusal::At(TPdfRefusalKind::MalformedObject, where,
                               "its /L is no integer, so that readers take the file as linearized whatever its "
                               "length, and the edit would move what its hints describe");
    return TPdfRefusal::At(TPdfRefusalKind::MalformedObject, where,
                           "the edited file would still have a length that a linearization dictionary states, "
                           "with hints that no longer match");
}

// Readers count every position from a "%PDF-" that starts within the first
// 1024 bytes, else from the file's start. An edit that makes the file shorter
// can bring a "%PDF-" from further on (text in a stream, say) into that
// reach, and readers would then count every position from it.
TPdfRefusal TPdfCatalogEditor::HeaderReachRefusal() const {
    if (File.Start() > 0 || PdfTextSearch::FindFileHeader(File, kHeaderSearch)) return {};
    const TSplicedFile::TBytes head = File.Window(0, kHeaderSearch + 4);
    const void* hit = memmem(head.data(), head.size(), "%PDF-", 5);
    if (hit == nullptr) return {};
    const int64_t at = static_cast<const uint8_t*>(hit) - head.data();
    return TPdfRefusal::At(TPdfRefusalKind::UnsupportedXref, {"%PDF-", std::nullopt, at},
                           "the edited file would have this header within the first " + std::to_string(kHeaderSearch) +
                               " bytes, where readers would count every position from it");
}

// Readers look for the last "startxref" in a file's last 1024 bytes. An
// edit that makes the bytes behind it longer (an object that stands there,
// digits that widen) could push it out of that reach, and readers would no
// longer find it, nor would the next edit.
TPdfRefusal TPdfCatalogEditor::StartXrefReachRefusal() const {
    const std::optional<int64_t> digits = Edit.FinalStartXrefPosition();
    const std::optional<TXrefReader::TStartXref> found = TXrefReader::LocateStartXref(File);
    if (!digits || (found && found->DigitsPosition == *digits)) return {};
    return {TPdfRefusalKind::UnsupportedXref,
            "the edit would move the last startxref out of the file's last 1024 bytes, where readers look for it"};
}

bool TPdfCatalogEditor::ApplyViewSettings(TViewPageMode mode, TViewPageLayout layout, TViewDirection direction) {
    // The loaded bytes may be those of an earlier edit: searched afresh.
    Edit.Forget();
    SearchPending = false;
    TPdfRefusal refusal;
    try {
        refusal = PlanEdit(mode, layout, direction);
        if (refusal) refusal = WithHeaderPlace(refusal);
    } catch (...) {
        // Replacements are kept beside the loaded bytes until the end, so
        // these still hold the loaded file.
        File.DropSplices();
        // A refusal made before the failure (reading where the header
        // stands) is the one told.
        if (!refusal) refusal = CurrentExceptionRefusal(TPdfRefusalKind::Unreadable);
    }
    return Keep(std::move(refusal));
}

TPdfRefusal TPdfCatalogEditor::PlanEdit(TViewPageMode mode, TViewPageLayout layout, TViewDirection direction) {
    const auto plan = [&](TCatalogEdit::TLength length) { return Edit.Plan(mode, layout, direction, length); };
    // A linearized file stays one where the edit leaves every object
    // where it was: its hints, its first-page table and its stated
    // length then all stay true. Dictionaries that come out shorter are
    // padded with blanks to keep their places. Where that cannot be, the
    // file is planned again as it comes, and why it could not goes.
    bool kept = false;
    if (ClaimsLinearization()) {
        kept = !plan(TCatalogEdit::TLength::KeepPlaces) && Edit.HintsStillMatch();
        if (!kept) File.DropSplices();
    }
    // Otherwise it would keep claiming to be linearized while its length
    // matches its linearization dictionary, with hints that no longer
    // fit; with one blank more in the catalog every reader takes it as
    // the plain file it has become. A file that readers take as
    // linearized at any length cannot be made plain so: it is refused.
    // Decided before the first byte is written.
    TPdfRefusal refusal;
    if (!kept) {
        refusal = plan(TCatalogEdit::TLength::AsItComes);
        if (!refusal && ClaimsStaleLinearization()) {
            File.DropSplices();
            refusal = plan(TCatalogEdit::TLength::OneMore);
            if (!refusal && ClaimsStaleLinearization()) {
                refusal = StaleLinearizationRefusal();
                File.DropSplices();
            }
        }
    }
    if (!refusal) {
        refusal = HeaderReachRefusal();
        if (!refusal) refusal = StartXrefReachRefusal();
        if (refusal) File.DropSplices();
    }
    // Bytes in memory are searched for signatures now, before the table's
    // offsets are written into them; a file on disk by the pass that
    // writes it out.
    SearchVerdict = {};
    SearchPending = !refusal;
    if (!refusal && File.IsInMemory()) {
        refusal = PassOverFile([&](const TSplicedFile::TInspect& inspect) {
            if (File.FileSize() > 0) inspect(0, File.FileBytes(0, File.FileSize()), File.FileSize(), true);
        });
        if (refusal) {
            // Refused before any byte changed: the file stays as loaded.
            File.DropSplices();
            SearchVerdict = {};
        }
    }
    if (!refusal) Edit.WriteTableOffsets();
    return refusal;
}

// The one place where a failed switch becomes a refusal. Whatever the save
// reports, the file loaded, looked at again, tells the one reason a user can
// act on first: another program changed it since loading.
TPdfRefusal TPdfCatalogEditor::FailedCommitRefusal(const UnicodeString& path,
                                                   const orvik::TSaveByTempFile& save) const {
    if (save.GetFailure() == orvik::TSaveFailure::Changed)
        return {TPdfRefusalKind::Changed, path.ToUtf8() + " is no longer the file the save started from"};
    if (!LoadedPath.IsEmpty()) {
        struct stat status {};
        if (!PathStatus(LoadedPath, status) || !TFileIdentity::Of(status).UnchangedSince(LoadedVersion))
            return {TPdfRefusalKind::Changed, LoadedPath.ToUtf8() + " changed on disk after it was loaded"};
    }
    return {TPdfRefusalKind::Unwritable,
            "the written file could not take the name " + path.ToUtf8() + SaveReason(save)};
}

TPdfRefusal TPdfCatalogEditor::FailedWriteRefusal() {
    try {
        throw;
    } catch (const EFileChanged&) {
        return CurrentExceptionRefusal(TPdfRefusalKind::Unwritable);
    } catch (const EInOutError& error) {
        return {TPdfRefusalKind::Unwritable, error.Reason().ToUtf8()};
    } catch (...) {
        return CurrentExceptionRefusal(TPdfRefusalKind::Unwritable);
    }
}

bool TPdfCatalogEditor::SaveToFile(const UnicodeString& path) {
    try {
        return Keep(Save(path));
    } catch (...) {
        return Keep(CurrentExceptionRefusal(TPdfRefusalKind::Unwritable));
    }
}

TPdfRefusal TPdfCatalogEditor::Save(const UnicodeString& path) {
    orvik::TSaveByTempFile save;
    // Saved over itself, the file must still be the version loaded, by
    // its bytes too where its time stamps may not show a change.
    if (!LoadedPath.IsEmpty()) save.SetLoadedFile(LoadedPath, LoadedVersion);
    if (File.HasDigest()) save.SetLoadedContentCheck([this] { return File.ContentUnchanged(); });
    if (!save.Prepare(path, false) || save.TempFile.IsEmpty())
        return {TPdfRefusalKind::Unwritable,
                "no temporary file can be made beside " + path.ToUtf8() + SaveReason(save)};
    // The temporary file has no name yet, or one of the save's own: a
    // pass that fails leaves nothing a user would take for the file.
    try {
        TFileStream file(save.TempFile, fmCreate);
        if (TPdfRefusal signature =
                PassOverFile([&](const TSplicedFile::TInspect& inspect) { File.WriteTo(file, inspect); })) {
            save.Abort();
            return signature;
        }
        file.Close();
    } catch (...) {
        save.Abort();
        return FailedWriteRefusal();
    }
    const bool committed = save.Commit(true);
    // Names that the switch gave the file loaded (its backup's, or one
    // taken back after a failed step) moved its change time, and only
    // that: the file is still the version loaded.
    if (save.GetFailure() != orvik::TSaveFailure::Changed) {
        File.TakeOwnChangeTime();
        if (!LoadedPath.IsEmpty()) LoadedVersion = File.Identity();
    }
    if (committed) return {};
    // The source is intact, so the edit can always be saved again.
    save.Abort();
    return FailedCommitRefusal(path, save);
}
