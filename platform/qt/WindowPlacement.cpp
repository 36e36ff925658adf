#include "platform/qt/WindowPlacement.h"

#include <QWidget>

#include <algorithm>

// Both operations work on the native window, which they create when it does
// not exist yet, so that its frame is known as far as the system tells it
// before the window is shown (some systems only once it is).

namespace {

// The frame's extent beyond the client area (all zero before the window has
// a frame).
QMargins FrameMargins(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

QRect NormalClientRect(const QWidget& window) {
    const QRect normal = window.normalGeometry();
    return normal.isEmpty() ? window.geometry() : normal;
}

uint32_t ShowCommand(Qt::WindowStates state) {
    if (state & Qt::WindowMinimized) return SW_SHOWMINIMIZED;
    if (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) return SW_SHOWMAXIMIZED;
    return SW_SHOWNORMAL;
}

Qt::WindowStates StateFor(const WINDOWPLACEMENT& placement, Qt::WindowStates current) {
    switch (placement.showCmd) {
        case SW_HIDE: return current;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            if (placement.flags & WPF_RESTORETOMAXIMIZED) return Qt::WindowMinimized | Qt::WindowMaximized;
            return Qt::WindowMinimized;
        case SW_SHOWMAXIMIZED: return Qt::WindowMaximized;
        default: return Qt::WindowNoState;
    }
}

}  // namespace

bool GetWindowPlacement(QWidget* window, WINDOWPLACEMENT* placement) {
    if (window == nullptr || placement == nullptr || placement->length != sizeof(WINDOWPLACEMENT)) return false;
    window->winId();
    const Qt::WindowStates state = window->windowState();
    const bool restoresMaximized = (state & Qt::WindowMinimized) && (state & Qt::WindowMaximized);
    const QRect frame = NormalClientRect(*window).marginsAdded(FrameMargins(*window));
    placement->flags = restoresMaximized ? WPF_RESTORETOMAXIMIZED : 0;
    placement->showCmd = ShowCommand(state);
    placement->ptMinPosition = {-1, -1};
    placement->ptMaxPosition = {-1, -1};
    placement->rcNormalPosition = {frame.x(), frame.y(), frame.x() + frame.width(), frame.y() + frame.height()};
    return true;
}

bool SetWindowPlacement(QWidget* window, const WINDOWPLACEMENT* placement) {
    if (window == nullptr || placement == nullptr || placement->length != sizeof(WINDOWPLACEMENT)) return false;
    window->winId();
    const RECT& normal = placement->rcNormalPosition;
    const QMargins margins = FrameMargins(*window);
    const Qt::WindowStates target = StateFor(*placement, window->windowState());
    // The normal geometry is set in the normal state, so that it is the one
    // the window returns to from the target state.
    if (window->windowState() != Qt::WindowNoState) window->setWindowState(Qt::WindowNoState);
    const int64_t width = int64_t{normal.right} - normal.left - margins.left() - margins.right();
    const int64_t height = int64_t{normal.bottom} - normal.top - margins.top() - margins.bottom();
    window->resize(static_cast<int>(std::clamp<int64_t>(width, 0, QWIDGETSIZE_MAX)),
                   static_cast<int>(std::clamp<int64_t>(height, 0, QWIDGETSIZE_MAX)));
    window->move(normal.left, normal.top);  // a window's position is its frame's
    if (target != Qt::WindowNoState) window->setWindowState(target);
    return true;
}
