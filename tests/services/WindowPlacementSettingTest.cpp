/*
 * Checks SaveWindowPlacement and RestoreWindowPlacement, which keep a window's placement as ten
 * integers in a section of a program store, and the monitor lookup that restoring clamps against.
 * SetUp swaps the monitor list for one read from the fixture's monitors, so each case picks its
 * screens, and gives the window a known 300 by 200 rectangle at 10,20. Store writes values as a
 * save would, Restore reopens the key and restores from its root, and NormalRect reads back the
 * rectangle the tests compare.
 */
#include "services/WindowPlacementSetting.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <array>

#include "platform/qt/Monitors.h"
#include "platform/qt/WindowPlacement.h"
#include "services/WindowsProgramCache.h"
#include "tests/services/ScratchProfile.h"

using orvik::RestoreWindowPlacement;
using orvik::SaveWindowPlacement;
using orvik::TProgramCache;

namespace {

// Store writes these in this order, so a shorter count drops the last names first.
const std::array<const char16_t*, 10> kNames = {
    u"wp_flags",     u"wp_show_cmd",      u"wp_min_pos_x",    u"wp_min_pos_y",      u"wp_max_pos_x",
    u"wp_max_pos_y", u"wp_norm_pos_left", u"wp_norm_pos_top", u"wp_norm_pos_right", u"wp_norm_pos_bottom"};

RECT NormalRect(QWidget& window) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    EXPECT_TRUE(GetWindowPlacement(&window, &placement));
    return placement.rcNormalPosition;
}

}  // namespace

static bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

static std::ostream& operator<<(std::ostream& out, const RECT& r) {
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

class WindowPlacementSettingTest : public testing::Test {
protected:
    void SetUp() override {
        // The lambda captures this, so changing monitors later in a test changes what every lookup
        // sees.
        previousMonitors = SetMonitorListSource([this] { return monitors; });
        ASSERT_TRUE(orvik::CreateProgramCache(store));
        ASSERT_TRUE(store->OpenForWrite(u"Software\\Test"));
        window.move(10, 20);
        window.resize(300, 200);
    }
    void TearDown() override { SetMonitorListSource(previousMonitors); }

    // Stores the first count of the ten values: flags 0, normal show, min and
    // max positions -1, then the normal rectangle.
    void Store(const RECT& normal, int count = 10) {
        // Reopened for writing each time, as Restore leaves the key open for reading.
        ASSERT_TRUE(store->OpenForWrite(u"Software\\Test"));
        const std::array<int32_t, 10> values = {0,  SW_SHOWNORMAL, -1,         -1,           -1,
                                                -1, normal.left,   normal.top, normal.right, normal.bottom};
        for (int i = 0; i < count; ++i) ASSERT_TRUE(store->WriteInteger(kNames[i], values[i]));
    }

    bool Restore() {
        EXPECT_TRUE(store->OpenForRead(u"Software\\Test"));
        return RestoreWindowPlacement(&window, store, u"");
    }

    ScratchProfile profile;
    std::vector<TMonitor> monitors = {WholeMonitor(0, 0, 1920, 1080)};
    MonitorListSource previousMonitors;
    std::shared_ptr<TProgramCache> store;
    QWidget window;
};

TEST_F(WindowPlacementSettingTest, RightAndBottomEdgesArePulledBackOntoTheMonitor) {
    struct Case {
        TMonitor monitor;
        RECT saved;
        RECT restored;
    };
    // A right edge past the monitor becomes the monitor's right, and left moves to at most 1024
    // left of it: in the first case 2500 becomes 1920 and 1500 becomes 896, in the second left 200
    // stays. Bottom works alike with 768: 1200 becomes 1080 and top 600 becomes 312.
    const Case cases[] = {
        {WholeMonitor(0, 0, 1920, 1080), {1500, 100, 2500, 600}, {896, 100, 1920, 600}},
        {WholeMonitor(0, 0, 1920, 1080), {200, 100, 2500, 600}, {200, 100, 1920, 600}},
        {WholeMonitor(0, 0, 1920, 1080), {896, 100, 2000, 600}, {896, 100, 1920, 600}},
        {WholeMonitor(0, 0, 800, 600), {100, 50, 900, 500}, {-224, 50, 800, 500}},
        {WholeMonitor(0, 0, 1920, 1080), {100, 600, 900, 1200}, {100, 312, 900, 1080}},
        {WholeMonitor(0, 0, 1920, 1080), {-300, 10, 700, 500}, {-300, 10, 700, 500}},  // left edge outside
        {WholeMonitor(1920, 0, 1280, 1024), {2500, 100, 3500, 1100}, {2176, 100, 3200, 1024}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "saved " << c.saved);
        // A far-off monitor is listed first in each case, so restoring must pick the case's
        // monitor and not simply the first in the list.
        monitors = {WholeMonitor(-5000, -5000, 100, 100), c.monitor};
        Store(c.saved);
        EXPECT_TRUE(Restore());
        EXPECT_EQ(NormalRect(window), c.restored);
    }
}

TEST_F(WindowPlacementSettingTest, ATitleBarAboveTheWorkAreaIsMovedDownOntoIt) {
    struct Case {
        const char* name;
        TMonitor monitor;
        RECT saved;
        RECT restored;
    };
    // Its second rectangle starts at y 32, so a saved top of 10 is moved down to 32 with the
    // height kept.
    const TMonitor panelOnTop = {0, 0, 1920, 1080, {0, 32, 1920, 1048}};
    // In the last case bottom 900 is pulled to 600 and top to 600 - 768 = -168, then the rectangle
    // moves down 168 onto the monitor, ending at 0 to 768.
    const Case cases[] = {
        {"above the monitor", WholeMonitor(0, 0, 1920, 1080), {-300, -50, 700, 500}, {-300, 0, 700, 550}},
        {"under the panel", panelOnTop, {100, 10, 400, 210}, {100, 32, 400, 232}},
        {"just below the panel", panelOnTop, {100, 32, 400, 232}, {100, 32, 400, 232}},
        {"monitor below the first one",
         WholeMonitor(0, 1080, 1920, 1080),
         {100, 1060, 400, 1200},
         {100, 1080, 400, 1220}},
        {"pulled up by the bottom edge, then down",
         WholeMonitor(0, 0, 1024, 600),
         {0, 100, 300, 900},
         {0, 0, 300, 768}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        monitors = {WholeMonitor(-5000, -5000, 100, 100), c.monitor};
        Store(c.saved);
        EXPECT_TRUE(Restore());
        EXPECT_EQ(NormalRect(window), c.restored);
    }
}

TEST_F(WindowPlacementSettingTest, MissingValuesOrNoMonitorLeaveTheWindowAlone) {
    const RECT before = NormalRect(window);
    EXPECT_TRUE(Restore()) << "first run: nothing stored";
    EXPECT_EQ(NormalRect(window), before);

    Store({100, 100, 600, 500}, 9);  // all but the bottom edge
    EXPECT_TRUE(Restore());
    EXPECT_EQ(NormalRect(window), before) << "not even the values that were read";

    Store({100, 100, 600, 500});
    // With no monitor to clamp against, restore still answers true but leaves the window where it
    // is.
    monitors.clear();
    EXPECT_TRUE(Restore());
    EXPECT_EQ(NormalRect(window), before);
}

TEST_F(WindowPlacementSettingTest, SavedPlacementComesBackInAnotherWindow) {
    WINDOWPLACEMENT placed{};
    placed.length = sizeof placed;
    placed.showCmd = SW_SHOWMAXIMIZED;
    placed.rcNormalPosition = {-1500, 40, -300, 840};  // on a monitor left of the primary one
    ASSERT_TRUE(SetWindowPlacement(&window, &placed));
    // Both monitors are listed, so the rectangle at -1500 lies on one when the other window
    // restores it.
    monitors = {WholeMonitor(0, 0, 1920, 1080), WholeMonitor(-1920, 0, 1920, 1080)};
    EXPECT_TRUE(SaveWindowPlacement(&window, store, u"Main"));

    ASSERT_TRUE(store->OpenForRead(u"Software\\Test"));
    ASSERT_TRUE(store->OpenSection(u"Main"));
    EXPECT_EQ(store->ReadInteger(u"wp_show_cmd", 0), static_cast<int32_t>(SW_SHOWMAXIMIZED));
    EXPECT_EQ(store->ReadInteger(u"wp_norm_pos_left", 0), -1500) << "negative values are kept";
    EXPECT_EQ(store->ReadInteger(u"wp_norm_pos_bottom", 0), 840);

    QWidget other;
    // Restored into a new widget, the rectangle comes back unclamped since it lies on the left
    // monitor, and the maximized state comes with it.
    EXPECT_TRUE(RestoreWindowPlacement(&other, store, u"Main"));
    EXPECT_EQ(NormalRect(other), (RECT{-1500, 40, -300, 840}));
    EXPECT_TRUE(other.windowState() & Qt::WindowMaximized);
}

TEST_F(WindowPlacementSettingTest, NothingIsSavedWhenThePlacementCannotBeRead) {
    // With no window the save still answers true but writes nothing, so even wp_flags is missing
    // and ReadInteger throws.
    EXPECT_TRUE(SaveWindowPlacement(nullptr, store, u""));
    EXPECT_THROW(store->ReadInteger(u"wp_flags", 0), ERegistryException);
}

TEST(Monitors, NearestMonitorToAPoint) {
    const MonitorListSource previous = SetMonitorListSource([] {
        return std::vector<TMonitor>{WholeMonitor(0, 0, 1920, 1080), WholeMonitor(1920, 0, 1280, 1024),
                                     WholeMonitor(0, 1080, 1920, 1080)};
    });
    // Right and bottom edges belong to the next monitor: (1920, 0) is on the second, (1919, 1079)
    // on the first; points on no monitor go to the nearest, as (2500, 1100) just below the second
    // monitor and far right of the third.
    struct Case {
        int x, y, left, top;
    } cases[] = {
        {100, 100, 0, 0},     {1920, 0, 1920, 0}, {1919, 1079, 0, 0},    {5000, 500, 1920, 0},
        {100, 5000, 0, 1080}, {-50, -50, 0, 0},   {2500, 1050, 1920, 0}, {2500, 1100, 1920, 0},
    };
    for (const Case& c : cases) {
        const std::optional<TMonitor> monitor = MonitorFromPoint(c.x, c.y);
        ASSERT_TRUE(monitor);
        EXPECT_EQ(monitor->Left, c.left) << c.x << "," << c.y;
        EXPECT_EQ(monitor->Top, c.top) << c.x << "," << c.y;
    }
    SetMonitorListSource([] { return std::vector<TMonitor>{}; });
    EXPECT_FALSE(MonitorFromPoint(0, 0));
    SetMonitorListSource(previous);
    EXPECT_FALSE(GetMonitors().empty()) << "the screens again";
}
