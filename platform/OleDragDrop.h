#pragma once
// Windows as drop targets: a window registered with an IDropTarget is told of
// every drag that enters it, moves over it, leaves it or is dropped on it.
// The window system that delivers the drags (the Qt bridge in the tool) plugs
// in through DropWindowSystem; without one, registrations are only recorded.
// OLE is initialised per thread; registering needs it on the calling thread.

#include <cstdint>

#include "platform/OleDataObject.h"
#include "platform/OleTypes.h"

// Effects of a drop (DROPEFFECT), one bit each.
constexpr std::uint32_t DROPEFFECT_NONE = 0;
constexpr std::uint32_t DROPEFFECT_COPY = 1;
constexpr std::uint32_t DROPEFFECT_MOVE = 2;
constexpr std::uint32_t DROPEFFECT_LINK = 4;

// Key state bits given with a drag.
constexpr std::uint32_t MK_LBUTTON = 0x0001;
constexpr std::uint32_t MK_RBUTTON = 0x0002;
constexpr std::uint32_t MK_SHIFT = 0x0004;
constexpr std::uint32_t MK_CONTROL = 0x0008;
constexpr std::uint32_t MK_MBUTTON = 0x0010;
constexpr std::uint32_t MK_ALT = 0x0020;

// The receiving side of drag and drop. The effect arguments come in as the
// effects the source allows and go out as the effect the target chose.
class IDropTarget : public IUnknown {
public:
    static const IID& InterfaceId() { return IID_IDropTarget; }
    virtual HRESULT DragEnter(IDataObject* data, std::uint32_t keyState, POINTL point, std::uint32_t* effect) = 0;
    virtual HRESULT DragOver(std::uint32_t keyState, POINTL point, std::uint32_t* effect) = 0;
    virtual HRESULT DragLeave() = 0;
    virtual HRESULT Drop(IDataObject* data, std::uint32_t keyState, POINTL point, std::uint32_t* effect) = 0;

protected:
    ~IDropTarget() = default;
};

// Counts one initialisation on this thread: S_OK for the first, S_FALSE for
// every further one; each success is paired with one OleUninitialize.
HRESULT OleInitialize(void* reserved);
void OleUninitialize();

// Makes window a drop target; the registration holds a reference to target.
// Fails when OLE is not initialised on this thread (CO_E_NOTINITIALIZED),
// for a null target (E_INVALIDARG), a window the window system does not know
// (DRAGDROP_E_INVALIDHWND) or one already registered.
HRESULT RegisterDragDrop(HWND window, IDropTarget* target);
// Ends the registration and releases its reference to the target.
HRESULT RevokeDragDrop(HWND window);

// The target registered for window with one more reference, or null.
IDropTarget* GetRegisteredDropTarget(HWND window);

// The window system's side of a registration: it starts delivering drags
// for a window at Attach (false when it knows no such window) and stops at
// Detach.
class DropWindowSystem {
public:
    virtual ~DropWindowSystem() = default;
    virtual bool Attach(HWND window) = 0;
    virtual void Detach(HWND window) = 0;
};

// Installs the window system (null: none); answers the one it replaces.
DropWindowSystem* SetDropWindowSystem(DropWindowSystem* system);
