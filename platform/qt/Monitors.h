#pragma once
// The monitors of the desktop (TScreen's monitor list): full screen
// rectangles in desktop coordinates, not the work areas. The list comes from
// QScreen, the primary screen first; tests may put a list of their own in
// its place.

#include <functional>
#include <optional>
#include <vector>

struct TMonitor {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

using MonitorListSource = std::function<std::vector<TMonitor>()>;

// Installs source (an empty one restores the screens) and answers the one it
// replaces.
MonitorListSource SetMonitorListSource(MonitorListSource source);

std::vector<TMonitor> GetMonitors();

// The monitor that holds the point, else the one nearest to it (the first of
// equally near ones); none when there are no monitors.
std::optional<TMonitor> MonitorFromPoint(int x, int y);
