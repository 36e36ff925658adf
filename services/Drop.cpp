/*
 * Registers one TDropTarget for a window and takes it down again. Each Register first revokes any
 * earlier registration. RegisterTarget then initialises OLE and registers the window. Revoke
 * undoes both in reverse order and leaves Window, Target and the OLE flag cleared.
 */
#include "services/Drop.h"

#include <utility>

namespace orvik {

TDrop::~TDrop() { Revoke(); }

void TDrop::Register(HWND window, void* context, TDropFilesEvent onCheckFiles, TDropFilesEvent onDropFiles) {
    Revoke();
    RegisterTarget(window, new TDropTarget(this, window, context, std::move(onCheckFiles), std::move(onDropFiles)));
}

void TDrop::Register(HWND window, void* context, TDropMediumEvent onCheckMedium, TDropMediumEvent onDropMedium) {
    Revoke();
    RegisterTarget(window, new TDropTarget(this, window, context, std::move(onCheckMedium), std::move(onDropMedium)));
}

void TDrop::RegisterTarget(HWND window, TDropTarget* target) {
    // Target is stored before RegisterDragDrop so that a Release arriving through OLE finds it as
    // this registrar's target. On failure Window stays null.
    Target = target;
    OleInitialised = SUCCEEDED(OleInitialize(nullptr));
    if (RegisterDragDrop(window, Target) == S_OK) {
        Window = window;
        return;
    }
    DeleteTarget();
    UninitialiseOle();
}

void TDrop::Revoke() {
    // OLE releases its references to the target here, before it goes.
    if (Window) RevokeDragDrop(Window);
    Window = nullptr;
    DeleteTarget();
    UninitialiseOle();
}

void TDrop::DeleteTarget() { delete std::exchange(Target, nullptr); }

void TDrop::UninitialiseOle() {
    if (std::exchange(OleInitialised, false)) OleUninitialize();
}

}  // namespace orvik
