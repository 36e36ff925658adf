#pragma once
// The drop target that a TDrop registers for its window: it asks the drag
// source for its shell items ("Shell IDList Array"), turns the file-system
// items into paths and asks the accept callback whether the drag is welcome;
// on drop it hands the same paths to the drop callback. Registered in the
// medium form, it hands the source's raw medium to the callbacks instead.

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/OleDragDrop.h"
#include "platform/ShellIdListArray.h"
#include "platform/StringList.h"

namespace orvik {

class TDrop;

// Callbacks with the dropped paths or the raw medium. A callback is set when
// it holds a function; typically a member function bound to its object.
using TDropFilesEvent = std::function<bool(TStrings* paths)>;
using TDropMediumEvent = std::function<bool(STGMEDIUM* medium)>;

// What the format search found first among the source's formats.
enum TDropFormatCode : int { dfHDrop = 0, dfIdList = 1, dfNone = 2 };

class TDropTarget : public IDropTarget {
public:
    TDropTarget(TDrop* registrar, HWND window, void* context, TDropFilesEvent onCheckFiles,
                TDropFilesEvent onDropFiles);
    TDropTarget(TDrop* registrar, HWND window, void* context, TDropMediumEvent onCheckMedium,
                TDropMediumEvent onDropMedium);
    virtual ~TDropTarget();
    TDropTarget(const TDropTarget&) = delete;
    TDropTarget& operator=(const TDropTarget&) = delete;

    void InitFormats();

    HRESULT QueryInterface(REFIID iid, void** object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;

    HRESULT DragEnter(IDataObject* data, std::uint32_t keyState, POINTL point, std::uint32_t* effect) override;
    HRESULT DragOver(std::uint32_t keyState, POINTL point, std::uint32_t* effect) override;
    HRESULT DragLeave() override;
    HRESULT Drop(IDataObject* data, std::uint32_t keyState, POINTL point, std::uint32_t* effect) override;

    // The first of CF_HDROP and "Shell IDList Array" in the source's order;
    // format receives the entry that decided, as the source listed it.
    TDropFormatCode FindDropFormat(IDataObject* data, FORMATETC* format);
    // code when formatName equals wantedName (remembering format in the slot
    // of code unless the slot holds one already); dfNone otherwise.
    TDropFormatCode MatchFormatName(const char16_t* formatName, const char16_t* wantedName, TDropFormatCode code,
                                    const FORMATETC& format);
    // The source's data in format; E_FAIL when it cannot give it or gives it
    // in another storage type than listed. The caller releases the medium.
    HRESULT GetMedium(IDataObject* data, const FORMATETC& format, STGMEDIUM* medium);
    // The drag-enter decision on the data found as code in format.
    bool CheckData(IDataObject* data, const FORMATETC& format, TDropFormatCode code);
    // Decodes the paths of an item-ID list medium (found as code) and, when
    // there is at least one, answers callback's verdict on them; else false.
    bool CallFilesCallback(STGMEDIUM* medium, TDropFormatCode code, const TDropFilesEvent& callback);
    // Appends the paths of the record's file-system items in their order;
    // true when the list then holds at least one entry.
    static bool IdListToStrings(const CIDA* record, TStrings* paths);

    void* GetContext() const { return Context; }
    HWND GetWindow() const { return Window; }
    std::uint32_t GetRefCount() const { return RefCount; }
    std::uint32_t GetEffect() const { return Effect; }
    const FORMATETC& GetHDropFormat() const { return HDropFormat; }
    const FORMATETC& GetIdListFormat() const { return IdListFormat; }

private:
    void SetEffect(std::uint32_t* effect, std::uint32_t value);

    void* Context;  // the owner given at registration; kept for it, read by nothing
    TDrop* Registrar;
    std::atomic<std::uint32_t> RefCount{1};  // the registrar's own reference
    HWND Window;
    std::uint32_t Effect = DROPEFFECT_NONE;
    TDropMediumEvent OnCheckMedium;
    TDropFilesEvent OnCheckFiles;
    TDropMediumEvent OnDropMedium;
    TDropFilesEvent OnDropFiles;
    FORMATETC HDropFormat{};
    FORMATETC IdListFormat{};
};

}  // namespace orvik
