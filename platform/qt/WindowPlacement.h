#pragma once
// A window's placement as the original platform's WINDOWPLACEMENT record
// (44 bytes; length must hold 44 before the record is read or applied), read
// from and applied to a Qt window.
//
// The normal rectangle is the window's restored frame (title bar and borders
// included) in desktop coordinates, right and bottom exclusive. The minimized
// and maximized positions have no meaning for Qt windows: they read as -1 and
// are not applied.

#include <cstdint>

class QWidget;

struct POINT {
    int32_t x;
    int32_t y;
};

struct RECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct WINDOWPLACEMENT {
    uint32_t length;
    uint32_t flags;
    uint32_t showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};
static_assert(sizeof(WINDOWPLACEMENT) == 44);

// flags
constexpr uint32_t WPF_SETMINPOSITION = 0x1;
constexpr uint32_t WPF_RESTORETOMAXIMIZED = 0x2;
constexpr uint32_t WPF_ASYNCWINDOWPLACEMENT = 0x4;

// show commands
constexpr uint32_t SW_HIDE = 0;
constexpr uint32_t SW_SHOWNORMAL = 1;
constexpr uint32_t SW_SHOWMINIMIZED = 2;
constexpr uint32_t SW_SHOWMAXIMIZED = 3;
constexpr uint32_t SW_MAXIMIZE = 3;
constexpr uint32_t SW_SHOWNOACTIVATE = 4;
constexpr uint32_t SW_SHOW = 5;
constexpr uint32_t SW_MINIMIZE = 6;
constexpr uint32_t SW_SHOWMINNOACTIVE = 7;
constexpr uint32_t SW_SHOWNA = 8;
constexpr uint32_t SW_RESTORE = 9;

// Fills the record from the window: show command SW_SHOWMINIMIZED,
// SW_SHOWMAXIMIZED (also for full screen) or SW_SHOWNORMAL; flags
// WPF_RESTORETOMAXIMIZED for a minimized window that was maximized. False for
// no window or a wrong length.
bool GetWindowPlacement(QWidget* window, WINDOWPLACEMENT* placement);

// Gives the window the normal rectangle and the state of the show command
// (minimized, maximized, or normal for every other command but SW_HIDE,
// which leaves the state alone). Whether the window is shown is not changed:
// a window not shown yet takes the placement when it is. The rectangle is
// the frame's also before a window manager has framed the window: the frame
// is put at its top-left corner, and the client area takes the rest of its
// size once the frame is known. Reading the placement back gives the same
// rectangle. False for no window or a wrong length.
bool SetWindowPlacement(QWidget* window, const WINDOWPLACEMENT* placement);
