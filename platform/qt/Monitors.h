#pragma once
// The monitors of the desktop (TScreen's monitor list): each one's full
// screen rectangle and its work area (the rectangle less the desktop's
// panels and docks), in desktop coordinates. The list comes from QScreen,
// the primary screen first; tests may put a list of their own in its place.

#include <functional>
#include <optional>
#include <vector>

struct TMonitorRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

struct TMonitor {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    TMonitorRect WorkareaRect;
};

// A monitor without panels: its work area is the whole rectangle.
TMonitor WholeMonitor(int left, int top, int width, int height);

using MonitorListSource = std::function<std::vector<TMonitor>()>;

// Installs source (an empty one restores the screens) and answers the one it
// replaces.
MonitorListSource SetMonitorListSource(MonitorListSource source);

std::vector<TMonitor> GetMonitors();

// The monitor that holds the point, else the one nearest to it (the first of
// equally near ones); none when there are no monitors.
std::optional<TMonitor> MonitorFromPoint(int x, int y);
