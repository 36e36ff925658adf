/*
 * Frees rendered media and lists a fixed set of formats for drag data. ReleaseStgMedium empties
 * one medium, and FormatEnumerator gives out its FORMATETC list through IEnumFORMATETC, with a
 * cursor that Next moves forward and Reset sets back to the start.
 */
#include "platform/OleDataObject.h"

#include <algorithm>
#include <utility>

#include "platform/OleObject.h"

void ReleaseStgMedium(STGMEDIUM* medium) {
    if (!medium) return;
    // An owner object takes precedence: it is released and the global memory is left to it.
    if (medium->pUnkForRelease) {
        medium->pUnkForRelease->Release();
    } else if (medium->tymed == TYMED_HGLOBAL) {
        GlobalFree(medium->hGlobal);
    }
    *medium = STGMEDIUM{};
}

namespace {

class FormatEnumerator final : public OleObject<IEnumFORMATETC> {
public:
    explicit FormatEnumerator(std::vector<FORMATETC> formats) : formats_(std::move(formats)) {}

    HRESULT Next(std::uint32_t count, FORMATETC* formats, std::uint32_t* fetched) override {
        // fetched may be null only when a single entry is asked for.
        if (!formats || (count > 1 && !fetched)) return E_POINTER;
        const std::size_t available = formats_.size() - next_;
        // With 3 formats and next_ at 2, asking for 2 copies 1 entry, leaves next_ at 3 and
        // answers S_FALSE.
        const std::size_t taken = std::min<std::size_t>(count, available);
        std::copy_n(formats_.begin() + static_cast<std::ptrdiff_t>(next_), taken, formats);
        next_ += taken;
        if (fetched) *fetched = static_cast<std::uint32_t>(taken);
        return taken == count ? S_OK : S_FALSE;
    }

    HRESULT Reset() override {
        next_ = 0;
        return S_OK;
    }

private:
    std::vector<FORMATETC> formats_;
    std::size_t next_ = 0;
};

}  // namespace

IEnumFORMATETC* CreateFormatEnumerator(std::vector<FORMATETC> formats) {
    // The new object starts with a count of 1, and that reference belongs to the caller.
    return new FormatEnumerator(std::move(formats));
}
