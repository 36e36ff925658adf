/*
 * Answers the desktop's monitor list and the monitor for a point. GetMonitors calls the installed
 * source, or, when none is set, reads QGuiApplication's screens, each screen's geometry becoming
 * the rectangle and its available geometry the work area. MonitorFromPoint walks that list and
 * keeps the monitor with the smallest squared distance to the point, so the monitor holding it
 * (distance 0) wins.
 */
#include "platform/qt/Monitors.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

// A function-local static, so it exists from its first use; an empty std::function here means no
// source is set.
MonitorListSource& Source() {
    static MonitorListSource source;
    return source;
}

std::vector<TMonitor> ScreenMonitors() {
    std::vector<TMonitor> monitors;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->geometry();
        const QRect work = screen->availableGeometry();
        monitors.push_back(
            {area.x(), area.y(), area.width(), area.height(), {work.x(), work.y(), work.width(), work.height()}});
    }
    return monitors;
}

// How far a coordinate lies outside [low, high); 0 inside.
int64_t Outside(int64_t value, int64_t low, int64_t high) {
    if (value < low) return low - value;
    // The upper edge is exclusive: with Left 0 and Width 1920, x 1920 lies 1 outside, x 1919 lies
    // inside, and x -5 lies 5 outside.
    if (value >= high) return value - high + 1;
    return 0;
}

int64_t SquaredDistance(const TMonitor& monitor, int x, int y) {
    // Left plus Width and the squares are computed in int64_t, so a rectangle near the int limits
    // does not overflow the sum.
    const int64_t dx = Outside(x, monitor.Left, int64_t{monitor.Left} + monitor.Width);
    const int64_t dy = Outside(y, monitor.Top, int64_t{monitor.Top} + monitor.Height);
    return dx * dx + dy * dy;
}

}  // namespace

TMonitor WholeMonitor(int left, int top, int width, int height) {
    return {left, top, width, height, {left, top, width, height}};
}

MonitorListSource SetMonitorListSource(MonitorListSource source) { return std::exchange(Source(), std::move(source)); }

std::vector<TMonitor> GetMonitors() { return Source() ? Source()() : ScreenMonitors(); }

std::optional<TMonitor> MonitorFromPoint(int x, int y) {
    std::optional<TMonitor> nearest;
    int64_t best = std::numeric_limits<int64_t>::max();
    for (const TMonitor& monitor : GetMonitors()) {
        const int64_t distance = SquaredDistance(monitor, x, y);
        // Strictly less keeps the first of equally near monitors; an empty list leaves nearest
        // unset.
        if (distance < best) {
            best = distance;
            nearest = monitor;
        }
    }
    return nearest;
}
