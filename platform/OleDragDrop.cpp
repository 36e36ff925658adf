/*
 * Keeps a table from window to registered drop target and a per-thread count of OLE
 * initialisations, and passes each registration and revocation on to the installed
 * DropWindowSystem. RegisterDragDrop checks initialisation, its arguments and duplicates before it
 * attaches, so a refused Attach leaves nothing recorded. The table holds one reference to each
 * target, taken at registration and given back at revocation. GetRegisteredDropTarget gives each
 * caller a reference of its own.
 */
#include "platform/OleDragDrop.h"

#include <map>
#include <utility>

namespace {

// Each thread counts its own initialisations, so registering needs OleInitialize on the calling
// thread.
thread_local unsigned oleInitialisations = 0;

// Registrations and the window system belong to the GUI thread, as the
// windows themselves do.
std::map<HWND, IDropTarget*>& Registrations() {
    static std::map<HWND, IDropTarget*> registrations;
    return registrations;
}

DropWindowSystem*& WindowSystem() {
    static DropWindowSystem* system = nullptr;
    return system;
}

}  // namespace

// The count is tested before it is increased, so only the call that finds zero answers S_OK.
HRESULT OleInitialize(void*) { return oleInitialisations++ == 0 ? S_OK : S_FALSE; }

void OleUninitialize() {
    // Surplus calls stop at zero instead of wrapping around.
    if (oleInitialisations > 0) --oleInitialisations;
}

HRESULT RegisterDragDrop(HWND window, IDropTarget* target) {
    if (oleInitialisations == 0) return CO_E_NOTINITIALIZED;
    if (!target) return E_INVALIDARG;
    if (!window) return DRAGDROP_E_INVALIDHWND;
    auto& registrations = Registrations();
    if (registrations.contains(window)) return DRAGDROP_E_ALREADYREGISTERED;
    // Attach comes before AddRef, so a window the window system refuses costs the target no
    // reference.
    if (WindowSystem() && !WindowSystem()->Attach(window)) return DRAGDROP_E_INVALIDHWND;
    target->AddRef();
    registrations.emplace(window, target);
    return S_OK;
}

HRESULT RevokeDragDrop(HWND window) {
    if (!window) return DRAGDROP_E_INVALIDHWND;
    auto& registrations = Registrations();
    const auto found = registrations.find(window);
    if (found == registrations.end()) return DRAGDROP_E_NOTREGISTERED;
    IDropTarget* target = found->second;
    // The entry goes before Detach and Release, so the table never keeps a pointer that Release
    // may have freed.
    registrations.erase(found);
    if (WindowSystem()) WindowSystem()->Detach(window);
    target->Release();
    return S_OK;
}

IDropTarget* GetRegisteredDropTarget(HWND window) {
    const auto& registrations = Registrations();
    const auto found = registrations.find(window);
    if (found == registrations.end()) return nullptr;
    found->second->AddRef();
    return found->second;
}

// The previous window system is answered so that the caller can put it back.
DropWindowSystem* SetDropWindowSystem(DropWindowSystem* system) { return std::exchange(WindowSystem(), system); }
