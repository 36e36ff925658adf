#pragma once
// Makes one window a drop target for dragged files: the registrar creates
// and owns the TDropTarget that it registers for the window, and deletes it
// when the registration ends. Each registration initialises OLE on the
// calling thread and its end uninitialises it, exactly once.

#include "platform/OleDragDrop.h"
#include "services/DropTarget.h"

namespace orvik {

class TDrop {
public:
    TDrop() = default;
    virtual ~TDrop();
    TDrop(const TDrop&) = delete;
    TDrop& operator=(const TDrop&) = delete;

    // Makes window a drop target whose callbacks receive the dropped paths
    // (or, in the second form, the raw medium). A registration in place is
    // revoked first. When the window cannot be registered, nothing remains.
    void Register(HWND window, void* context, TDropFilesEvent onCheckFiles, TDropFilesEvent onDropFiles);
    void Register(HWND window, void* context, TDropMediumEvent onCheckMedium, TDropMediumEvent onDropMedium);
    // Ends the registration in place, if any, and deletes the target.
    void Revoke();
    // Deletes the target, if any, without touching a registration.
    void DeleteTarget();

    HWND GetWindow() const { return Window; }
    TDropTarget* GetTarget() const { return Target; }

private:
    void RegisterTarget(HWND window, TDropTarget* target);
    void UninitialiseOle();

    HWND Window = nullptr;
    TDropTarget* Target = nullptr;
    bool OleInitialised = false;  // this registrar's own OleInitialize awaits its OleUninitialize
};

}  // namespace orvik
