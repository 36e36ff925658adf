#include "platform/qt/WindowPlacement.h"

#include <QApplication>
#include <QWidget>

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

}  // namespace

TEST(QtWindowPlacement, NormalRectangleIsTheFrameOfAShownWindow) {
    QWidget window;
    window.show();
    QApplication::processEvents();
    const WINDOWPLACEMENT placed = Placement(SW_SHOWNORMAL, 0, {100, 50, 900, 650});
    ASSERT_TRUE(SetWindowPlacement(&window, &placed));
    QApplication::processEvents();
    EXPECT_EQ(window.frameGeometry(), QRect(100, 50, 800, 600));

    WINDOWPLACEMENT read = Placement(0, 0, {});
    ASSERT_TRUE(GetWindowPlacement(&window, &read));
    EXPECT_EQ(read.showCmd, SW_SHOWNORMAL);
    EXPECT_EQ(read.rcNormalPosition.left, 100);
    EXPECT_EQ(read.rcNormalPosition.bottom, 650);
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
