/*
 * Builds the COM data object that offers dragged items to other programs. The constructor fixes
 * the formats offered: a shell ID list array always, and a CF_HDROP path list when some item is in
 * the file system. QueryGetData checks a request against those formats, GetData renders fresh
 * global memory for each call, and EnumFormatEtc lists the formats.
 */
#include "platform/ShellDataObject.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/OleObject.h"
#include "platform/ShellIdListArray.h"

namespace {

// Whole content (lindex -1) in global memory, the only shape QueryGetData accepts.
FORMATETC GlobalMemoryFormat(CLIPFORMAT format) { return {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

class ShellDataObject final : public OleObject<IDataObject> {
public:
    explicit ShellDataObject(std::vector<DraggedItem> items) : items_(std::move(items)) {
        formats_.push_back(GlobalMemoryFormat(RegisterClipboardFormatW(CFSTR_SHELLIDLIST)));
        // RenderPaths lists only file-system items, so this format is offered only when there is
        // at least one.
        if (std::ranges::any_of(items_, &DraggedItem::InFileSystem)) formats_.push_back(GlobalMemoryFormat(CF_HDROP));
    }

    HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) override {
        if (!medium) return E_POINTER;
        *medium = STGMEDIUM{};
        if (const HRESULT offered = QueryGetData(format); offered != S_OK) return offered;
        // Any other listed format is the shell ID list.
        HGLOBAL data = format->cfFormat == CF_HDROP ? RenderPaths() : RenderIdLists();
        if (!data) return E_FAIL;
        *medium = {TYMED_HGLOBAL, data, nullptr};
        return S_OK;
    }

    HRESULT QueryGetData(const FORMATETC* format) override {
        if (!format) return E_POINTER;
        const bool listed =
            std::ranges::any_of(formats_, [&](const FORMATETC& f) { return f.cfFormat == format->cfFormat; });
        if (!listed || format->dwAspect != DVASPECT_CONTENT || format->lindex != -1) return DV_E_FORMATETC;
        // A caller may accept several media at once; only the global-memory bit is needed.
        if ((format->tymed & TYMED_HGLOBAL) == 0) return DV_E_TYMED;
        return S_OK;
    }

    HRESULT EnumFormatEtc(std::uint32_t direction, IEnumFORMATETC** enumerator) override {
        if (!enumerator) return E_POINTER;
        *enumerator = nullptr;
        if (direction != DATADIR_GET) return E_NOTIMPL;
        *enumerator = CreateFormatEnumerator(formats_);
        return S_OK;
    }

private:
    HGLOBAL RenderIdLists() const {
        std::vector<ItemIdListBytes> lists;
        for (const DraggedItem& item : items_) {
            lists.push_back(item.InFileSystem ? FileSystemItemIdList(item.Text) : OtherItemIdList(item.Text));
        }
        return CreateShellIdListArray(lists);
    }

    HGLOBAL RenderPaths() const {
        std::u16string paths;
        for (const DraggedItem& item : items_) {
            // Each path ends with its own NUL, and one more NUL ends the list: "a" and "b" become
            // a\0b\0\0.
            if (item.InFileSystem) paths.append(item.Text.str()).push_back(u'\0');
        }
        paths.push_back(u'\0');
        // pFiles is the header's size, so the paths follow it directly; fWide is 1 because they
        // are UTF-16.
        const DROPFILES head{sizeof(DROPFILES), {0, 0}, 0, 1};
        std::vector<std::uint8_t> bytes(sizeof head + paths.size() * sizeof(char16_t));
        std::memcpy(bytes.data(), &head, sizeof head);
        std::memcpy(bytes.data() + sizeof head, paths.data(), paths.size() * sizeof(char16_t));
        return GlobalCopyOf(bytes.data(), bytes.size());
    }

    std::vector<DraggedItem> items_;
    std::vector<FORMATETC> formats_;
};

}  // namespace

IDataObject* CreateShellDataObject(std::vector<DraggedItem> items) { return new ShellDataObject(std::move(items)); }
