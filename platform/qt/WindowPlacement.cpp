#include "platform/qt/WindowPlacement.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>

// Both operations work on the native window, which they create when it does
// not exist yet. The frame around it belongs to the window manager, which
// reports it only once it has framed the window (after the window is first
// shown); until then the frame margins read as zero.

namespace {

const char* const FrameSizeKeeperName = "orvik_frame_size_keeper";

// The frame's extent beyond the client area (all zero before the window has
// a frame).
QMargins FrameMargins(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

QSize ClientSize(QSize frameSize, QMargins margins) {
    return {std::max(0, frameSize.width() - margins.left() - margins.right()),
            std::max(0, frameSize.height() - margins.top() - margins.bottom())};
}

// Gives a window that has no frame yet the client size that makes its frame
// the wanted size, as soon as the window manager has framed it; then it goes.
// Without a window manager the window never gets a frame and the size set at
// first is already right.
class TFrameSizeKeeper : public QObject {
public:
    TFrameSizeKeeper(QWidget& window, QSize frameSize) : QObject(&window), Window(window), FrameSize(frameSize) {
        setObjectName(QLatin1String(FrameSizeKeeperName));
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool geometryChanged = event->type() == QEvent::Move || event->type() == QEvent::Resize;
        if (watched != &Window || !geometryChanged) return false;
        const QMargins margins = FrameMargins(Window);
        if (margins.isNull()) return false;
        if (Window.windowState() == Qt::WindowNoState) Window.resize(ClientSize(FrameSize, margins));
        Window.removeEventFilter(this);
        deleteLater();
        return false;
    }

private:
    QWidget& Window;
    QSize FrameSize;
};

void ForgetPendingFrameSize(QWidget& window) {
    delete window.findChild<QObject*>(QLatin1String(FrameSizeKeeperName), Qt::FindDirectChildrenOnly);
}

// The client area is the frame less its margins, known or not yet known.
void ResizeFrame(QWidget& window, QSize frameSize) {
    ForgetPendingFrameSize(window);
    const QMargins margins = FrameMargins(window);
    window.resize(ClientSize(frameSize, margins));
    if (margins.isNull() && window.isWindow()) new TFrameSizeKeeper(window, frameSize);
}

// QWidget::move positions the frame only while the native window does not
// exist; after that it positions the client area by the frame margins that
// Qt knows, zero before the window is framed. A window without a known frame
// therefore tells its native window as well that the point is its frame's,
// and the window manager puts the frame there itself once it frames the
// window. The native window takes the widget's geometry first: a hidden
// widget hands its geometry on only when it is shown, and a native geometry
// that differs then would be set anew as the client area's.
void MoveFrame(QWidget& window, QPoint topLeft) {
    window.move(topLeft);
    QWindow* handle = window.windowHandle();
    if (!handle || !window.isWindow() || !FrameMargins(window).isNull()) return;
    handle->setGeometry(window.geometry());
    handle->setFramePosition(topLeft);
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

int ClampedExtent(int64_t extent) { return static_cast<int>(std::clamp<int64_t>(extent, 0, QWIDGETSIZE_MAX)); }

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
    const Qt::WindowStates target = StateFor(*placement, window->windowState());
    // The normal geometry is set in the normal state, so that it is the one
    // the window returns to from the target state.
    if (window->windowState() != Qt::WindowNoState) window->setWindowState(Qt::WindowNoState);
    ResizeFrame(*window, QSize(ClampedExtent(int64_t{normal.right} - normal.left),
                               ClampedExtent(int64_t{normal.bottom} - normal.top)));
    MoveFrame(*window, QPoint(normal.left, normal.top));
    if (target != Qt::WindowNoState) window->setWindowState(target);
    return true;
}
