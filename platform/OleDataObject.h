#pragma once
// Data offered by a drag source: the formats it lists (FORMATETC), the data
// it renders in one of them (STGMEDIUM), and the interfaces that give both.

#include <cstdint>
#include <vector>

#include "platform/ClipboardFormat.h"
#include "platform/GlobalMemory.h"
#include "platform/OleTypes.h"

// Storage types of a medium (TYMED): one bit each.
constexpr std::uint32_t TYMED_NULL = 0;
constexpr std::uint32_t TYMED_HGLOBAL = 1;
constexpr std::uint32_t TYMED_FILE = 2;
constexpr std::uint32_t TYMED_ISTREAM = 4;

constexpr std::uint32_t DVASPECT_CONTENT = 1;

// Directions of a format enumeration.
constexpr std::uint32_t DATADIR_GET = 1;
constexpr std::uint32_t DATADIR_SET = 2;

// Rendering for a target device; this layer never has one.
struct DVTARGETDEVICE;

// One format of data: clipboard format, device, aspect, page index (-1 for
// all) and the storage types in which it can be given.
struct FORMATETC {
    CLIPFORMAT cfFormat;
    DVTARGETDEVICE* ptd;
    std::uint32_t dwAspect;
    std::int32_t lindex;
    std::uint32_t tymed;
};

// Rendered data. With TYMED_HGLOBAL the data is in hGlobal; when
// pUnkForRelease is set, that object owns the data and is released instead.
struct STGMEDIUM {
    std::uint32_t tymed;
    HGLOBAL hGlobal;
    IUnknown* pUnkForRelease;
};

// Frees the medium's data (or releases its owner) and leaves it empty.
void ReleaseStgMedium(STGMEDIUM* medium);

// Lists formats one after another.
class IEnumFORMATETC : public IUnknown {
public:
    static const IID& InterfaceId() { return IID_IEnumFORMATETC; }
    // Copies up to count entries into formats and their number into fetched
    // (when given); S_OK when all count were there, S_FALSE otherwise.
    virtual HRESULT Next(std::uint32_t count, FORMATETC* formats, std::uint32_t* fetched) = 0;
    virtual HRESULT Reset() = 0;

protected:
    ~IEnumFORMATETC() = default;
};

// The data of a drag: what it can be rendered as, and the rendering itself.
class IDataObject : public IUnknown {
public:
    static const IID& InterfaceId() { return IID_IDataObject; }
    // Renders the data in format into a new medium that the caller releases.
    virtual HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) = 0;
    // S_OK when GetData with format would succeed.
    virtual HRESULT QueryGetData(const FORMATETC* format) = 0;
    // A new enumerator (count 1) of the formats in the object's own order.
    virtual HRESULT EnumFormatEtc(std::uint32_t direction, IEnumFORMATETC** enumerator) = 0;

protected:
    ~IDataObject() = default;
};

// An enumerator over a copy of formats, with a count of 1.
IEnumFORMATETC* CreateFormatEnumerator(std::vector<FORMATETC> formats);
