/*
 * Implements the OLE drop target. DragEnter finds the first usable format, fetches the medium,
 * asks the check callback and stores the resulting effect. DragOver repeats that stored effect,
 * and Drop fetches the medium again and hands it, or the paths decoded from it, to the drop
 * callback. A MediumGuard releases each fetched medium when its scope ends. The count starts at
 * one for the registrar, and the last Release deletes through the registrar while it still holds
 * the object.
 */
#include "services/DropTarget.h"

#include <string>
#include <utility>

#include "platform/WideText.h"
#include "services/Drop.h"

namespace orvik {

namespace {

// Room for a registered clipboard format's name.
constexpr int FormatNameSize = 256;

// Releases a medium when the scope ends, whatever a callback does.
class MediumGuard {
public:
    explicit MediumGuard(STGMEDIUM& medium) : medium_(medium) {}
    ~MediumGuard() { ReleaseStgMedium(&medium_); }
    MediumGuard(const MediumGuard&) = delete;
    MediumGuard& operator=(const MediumGuard&) = delete;

private:
    STGMEDIUM& medium_;
};

}  // namespace

TDropTarget::TDropTarget(TDrop* registrar, HWND window, void* context, TDropFilesEvent onCheckFiles,
                         TDropFilesEvent onDropFiles)
    : Context(context),
      Registrar(registrar),
      Window(window),
      OnCheckFiles(std::move(onCheckFiles)),
      OnDropFiles(std::move(onDropFiles)) {
    InitFormats();
}

TDropTarget::TDropTarget(TDrop* registrar, HWND window, void* context, TDropMediumEvent onCheckMedium,
                         TDropMediumEvent onDropMedium)
    : Context(context),
      Registrar(registrar),
      Window(window),
      OnCheckMedium(std::move(onCheckMedium)),
      OnDropMedium(std::move(onDropMedium)) {
    InitFormats();
}

TDropTarget::~TDropTarget() = default;

// Only the CF_HDROP slot is preset (global memory, whole content). The item-ID list slot stays
// zero until MatchFormatName fills it from the source's listing.
void TDropTarget::InitFormats() { HDropFormat = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

HRESULT TDropTarget::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // IUnknown and IDropTarget are both answered with the same IDropTarget pointer, and the caller
    // gets its own reference.
    if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IDropTarget)) return E_NOINTERFACE;
    *object = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
}

std::uint32_t TDropTarget::AddRef() { return ++RefCount; }

std::uint32_t TDropTarget::Release() {
    const std::uint32_t remaining = --RefCount;
    if (remaining > 0) return remaining;
    // Deleting through the registrar clears its Target pointer together with the object, so the
    // registrar is not left holding a deleted target.
    if (Registrar && Registrar->GetTarget() == this) {
        Registrar->DeleteTarget();
    } else {
        delete this;
    }
    return 0;
}

HRESULT TDropTarget::DragEnter(IDataObject* data, std::uint32_t, POINTL, std::uint32_t* effect) {
    FORMATETC format{};
    const TDropFormatCode code = FindDropFormat(data, &format);
    if (code != dfNone && data->QueryGetData(&format) == S_OK) {
        // LINK is stored before the check so that DragOver goes on reporting it when the callback
        // accepts. A refusal overwrites it with NONE and cancels.
        SetEffect(effect, DROPEFFECT_LINK);
        if (CheckData(data, format, code)) return S_OK;
    }
    SetEffect(effect, DROPEFFECT_NONE);
    return DRAGDROP_S_CANCEL;
}

HRESULT TDropTarget::DragOver(std::uint32_t, POINTL, std::uint32_t* effect) {
    if (effect) *effect = Effect;
    return S_OK;
}

HRESULT TDropTarget::DragLeave() { return S_OK; }

HRESULT TDropTarget::Drop(IDataObject* data, std::uint32_t, POINTL, std::uint32_t* effect) {
    FORMATETC format{};
    const TDropFormatCode code = FindDropFormat(data, &format);
    if (code == dfNone) return E_FAIL;
    // The effect stays NONE until the medium is in hand. After that, the effect chosen at drag
    // enter is reported.
    if (effect) *effect = DROPEFFECT_NONE;
    STGMEDIUM medium{};
    if (GetMedium(data, format, &medium) != S_OK) return E_FAIL;
    const MediumGuard release(medium);
    if (effect) *effect = Effect;
    // The drop callback runs to its end here, dialogs and all.
    if (OnDropMedium) {
        OnDropMedium(&medium);
    } else if (OnDropFiles) {
        CallFilesCallback(&medium, code, OnDropFiles);
    }
    return S_OK;
}

TDropFormatCode TDropTarget::FindDropFormat(IDataObject* data, FORMATETC* format) {
    IEnumFORMATETC* formats = nullptr;
    if (!data || FAILED(data->EnumFormatEtc(DATADIR_GET, &formats)) || !formats) return dfNone;
    TDropFormatCode code = dfNone;
    // Next overwrites format on each step, and the loop stops at the first match, so format holds
    // the deciding entry. For CF_HDROP, continue returns to the condition, which then ends the
    // loop.
    while (code == dfNone && formats->Next(1, format, nullptr) == S_OK) {
        if (format->cfFormat == CF_HDROP) {
            code = dfHDrop;
            continue;
        }
        char16_t name[FormatNameSize];
        // Predefined formats have no name and never match.
        if (GetClipboardFormatNameW(format->cfFormat, name, FormatNameSize) > 0) {
            code = MatchFormatName(name, CFSTR_SHELLIDLIST, dfIdList, *format);
        }
    }
    formats->Release();
    return code;
}

TDropFormatCode TDropTarget::MatchFormatName(const char16_t* formatName, const char16_t* wantedName,
                                             TDropFormatCode code, const FORMATETC& format) {
    if (lstrcmpW(formatName, wantedName) != 0) return dfNone;
    // For dfIdList the slot starts empty, so the first matching listing is kept. The CF_HDROP slot
    // is already filled by InitFormats, so it is never replaced here.
    FORMATETC& slot = code == dfHDrop ? HDropFormat : IdListFormat;
    if (slot.cfFormat == 0) slot = format;
    return code;
}

HRESULT TDropTarget::GetMedium(IDataObject* data, const FORMATETC& format, STGMEDIUM* medium) {
    *medium = STGMEDIUM{};
    // GetData takes a non-const FORMATETC, so a copy is passed. A medium in another storage type
    // than listed is released before failing.
    FORMATETC wanted = format;
    if (FAILED(data->GetData(&wanted, medium))) return E_FAIL;
    if (medium->tymed != format.tymed) {
        ReleaseStgMedium(medium);
        return E_FAIL;
    }
    return S_OK;
}

bool TDropTarget::CheckData(IDataObject* data, const FORMATETC& format, TDropFormatCode code) {
    STGMEDIUM medium{};
    if (GetMedium(data, format, &medium) != S_OK) return false;
    const MediumGuard release(medium);
    // Both callbacks of the registered pair are needed; a missing one refuses.
    if (OnDropMedium) return OnCheckMedium && OnCheckMedium(&medium);
    if (OnDropFiles) return CallFilesCallback(&medium, code, OnCheckFiles);
    return false;
}

bool TDropTarget::CallFilesCallback(STGMEDIUM* medium, TDropFormatCode code, const TDropFilesEvent& callback) {
    TStringList paths;
    // Only an item-ID list in global memory is decoded. A source found through CF_HDROP gets false
    // here, so in the paths form it is refused at drag enter and its drop calls nothing back.
    if (code != dfIdList || medium->tymed != TYMED_HGLOBAL) return false;
    const void* record = GlobalLock(medium->hGlobal);
    if (!record) return false;
    // The record comes from another program: its offsets are checked before
    // they are followed.
    const bool decoded = IsWellFormedShellIdListArray(record, GlobalSize(medium->hGlobal)) &&
                         IdListToStrings(static_cast<const CIDA*>(record), &paths);
    GlobalUnlock(medium->hGlobal);
    return decoded && callback && callback(&paths);
}

bool TDropTarget::IdListToStrings(const CIDA* record, TStrings* paths) {
    std::u16string path(MAX_PATH, u'\0');
    for (std::uint32_t i = 0; i < record->cidl; ++i) {
        ITEMIDLIST* absolute = ILCombine(CidaFolder(record), CidaItem(record, i));
        // Items without a file-system path fail SHGetPathFromIDListW and are skipped. The reused
        // buffer is read only up to the terminator written for the current item.
        if (absolute && SHGetPathFromIDListW(absolute, path.data())) paths->Add(UnicodeString(path.c_str()));
        ILFree(absolute);
    }
    return paths->Count() > 0;
}

void TDropTarget::SetEffect(std::uint32_t* effect, std::uint32_t value) {
    Effect = value;
    if (effect) *effect = value;
}

}  // namespace orvik
