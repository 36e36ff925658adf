#include "platform/qt/WindowPlacement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <ostream>

#include <gtest/gtest.h>

namespace {

WINDOWPLACEMENT Placement(uint32_t showCmd, uint32_t flags, RECT normal) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    placement.showCmd = showCmd;
    placement.flags = flags;
    placement.rcNormalPosition = normal;
    return placement;
}

RECT NormalRect(QWidget& window) {
    WINDOWPLACEMENT read = Placement(0, 0, {});
    EXPECT_TRUE(GetWindowPlacement(&window, &read));
    return read.rcNormalPosition;
}

// Lets the window system work until done() or `limit` milliseconds have
// passed (a window manager frames and moves windows in its own time).
void WaitUntil(const std::function<bool()>& done, int limit = 3000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limit) QApplication::processEvents(QEventLoop::AllEvents, 20);
    QApplication::processEvents();
}

// Gives a window manager time to act on what was asked.
void Settle() {
    WaitUntil([] { return false; }, 300);
}

bool HasFrame(const QWidget& window) { return window.frameGeometry() != window.geometry(); }

}  // namespace

static bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

static std::ostream& operator<<(std::ostream& out, const RECT& r) {
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

// (A window manager takes a window that was just shown in its own time, and
// places it by its own rules until then: the window is placed once it is
// framed, or once it is clear that no window manager will frame it.)
TEST(QtWindowPlacement, NormalRectangleIsTheFrameOfAShownWindow) {
    QWidget window;
    window.show();
    WaitUntil([&] { return HasFrame(window); }, 1000);
    const WINDOWPLACEMENT placed = Placement(SW_SHOWNORMAL, 0, {100, 50, 900, 650});
    ASSERT_TRUE(SetWindowPlacement(&window, &placed));
    WaitUntil([&] { return window.frameGeometry() == QRect(100, 50, 800, 600); });
    EXPECT_EQ(window.frameGeometry(), QRect(100, 50, 800, 600));

    WINDOWPLACEMENT read = Placement(0, 0, {});
    ASSERT_TRUE(GetWindowPlacement(&window, &read));
    EXPECT_EQ(read.showCmd, SW_SHOWNORMAL);
    EXPECT_EQ(read.rcNormalPosition.left, 100);
    EXPECT_EQ(read.rcNormalPosition.bottom, 650);
}

// Placed before it is first shown, while it has no frame yet, the window
// gives back the same rectangle once it is shown with its frame, and again
// after placing it anew where it is: nothing creeps by the frame. Offscreen
// the frame is there at once; the window-manager test runs this under a real
// one. A fixed-size window keeps its client size, so its frame's size is
// what the window manager makes of it.
TEST(QtWindowPlacement, PlacingBeforeTheFirstShowingGivesBackTheSameRectangle) {
    for (const bool fixedSize : {false, true}) {
        SCOPED_TRACE(fixedSize ? "fixed size" : "resizable");
        QWidget window;
        if (fixedSize) window.setFixedSize(288, 180);
        window.winId();
        const RECT normal = {150, 80, 950, 680};
        const WINDOWPLACEMENT placed = Placement(SW_SHOWNORMAL, 0, normal);
        ASSERT_TRUE(SetWindowPlacement(&window, &placed));
        window.show();
        WaitUntil([&] { return fixedSize ? HasFrame(window) : NormalRect(window) == normal; });
        Settle();
        const RECT shown = NormalRect(window);
        EXPECT_EQ(shown.left, normal.left);
        EXPECT_EQ(shown.top, normal.top);
        if (!fixedSize) {
            EXPECT_EQ(shown, normal);
        }
        for (int round = 0; round < 2; ++round) {
            const WINDOWPLACEMENT again = Placement(SW_SHOWNORMAL, 0, NormalRect(window));
            ASSERT_TRUE(SetWindowPlacement(&window, &again));
            Settle();
            EXPECT_EQ(NormalRect(window), shown) << "placed again, round " << round;
        }
    }
}

TEST(QtWindowPlacement, ShowCommandsBecomeWindowStates) {
    struct Case {
        uint32_t showCmd, flags;
        Qt::WindowStates state;
        uint32_t readBack, readFlags;
    } cases[] = {
        {SW_SHOWMAXIMIZED, 0, Qt::WindowMaximized, SW_SHOWMAXIMIZED, 0},
        {SW_SHOWMINIMIZED, 0, Qt::WindowMinimized, SW_SHOWMINIMIZED, 0},
        {SW_SHOWMINIMIZED, WPF_RESTORETOMAXIMIZED, Qt::WindowMinimized | Qt::WindowMaximized, SW_SHOWMINIMIZED,
         WPF_RESTORETOMAXIMIZED},
        {SW_RESTORE, 0, Qt::WindowNoState, SW_SHOWNORMAL, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.showCmd);
        QWidget window;
        window.setWindowState(Qt::WindowMaximized);
        const WINDOWPLACEMENT placed = Placement(c.showCmd, c.flags, {10, 10, 500, 400});
        ASSERT_TRUE(SetWindowPlacement(&window, &placed));
        EXPECT_EQ(window.windowState(), c.state);
        WINDOWPLACEMENT read = Placement(0, 0, {});
        ASSERT_TRUE(GetWindowPlacement(&window, &read));
        EXPECT_EQ(read.showCmd, c.readBack);
        EXPECT_EQ(read.flags, c.readFlags);
        EXPECT_EQ(read.rcNormalPosition.right, 500) << "the normal rectangle stays";
        EXPECT_FALSE(window.isVisible()) << "showing is left to the program";
    }
}

TEST(QtWindowPlacement, WrongLengthOrNoWindowFails) {
    QWidget window;
    WINDOWPLACEMENT placement = Placement(SW_SHOWNORMAL, 0, {0, 0, 10, 10});
    placement.length = 40;
    EXPECT_FALSE(GetWindowPlacement(&window, &placement));
    EXPECT_FALSE(SetWindowPlacement(&window, &placement));
    placement.length = sizeof placement;
    EXPECT_FALSE(GetWindowPlacement(nullptr, &placement));
    EXPECT_FALSE(SetWindowPlacement(nullptr, &placement));
}
