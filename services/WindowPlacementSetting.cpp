#include "services/WindowPlacementSetting.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/qt/Monitors.h"
#include "platform/qt/WindowPlacement.h"

namespace orvik {

namespace {

constexpr int32_t kMinimumWidth = 1024;
constexpr int32_t kMinimumHeight = 768;

// The ten stored fields, in the order they are read and written.
std::array<int32_t*, 10> Fields(WINDOWPLACEMENT& placement) {
    return {reinterpret_cast<int32_t*>(&placement.flags),
            reinterpret_cast<int32_t*>(&placement.showCmd),
            &placement.ptMinPosition.x,
            &placement.ptMinPosition.y,
            &placement.ptMaxPosition.x,
            &placement.ptMaxPosition.y,
            &placement.rcNormalPosition.left,
            &placement.rcNormalPosition.top,
            &placement.rcNormalPosition.right,
            &placement.rcNormalPosition.bottom};
}

const std::array<const char16_t*, 10> kNames = {
    u"wp_flags",     u"wp_show_cmd",      u"wp_min_pos_x",    u"wp_min_pos_y",      u"wp_max_pos_x",
    u"wp_max_pos_y", u"wp_norm_pos_left", u"wp_norm_pos_top", u"wp_norm_pos_right", u"wp_norm_pos_bottom"};

WINDOWPLACEMENT EmptyPlacement() {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(WINDOWPLACEMENT);
    return placement;
}

int32_t Saturate(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// Pulls the far edge back to limit; the near edge then moves so that at least
// minimum remains. Stored values may be anything, so the sums are wide.
void PullBack(int32_t& nearEdge, int32_t& farEdge, int64_t limit, int64_t minimum) {
    if (farEdge <= limit) return;
    farEdge = Saturate(limit);
    if (limit - nearEdge < minimum) nearEdge = Saturate(limit - minimum);
}

// The right and bottom edges are pulled back onto the monitor; then a
// window whose top lies above the monitor's work area is moved down to it,
// keeping its size, so that its title bar can always be grasped (the values
// come from a file that the user may edit).
void PullOntoMonitor(RECT& normal, const TMonitor& monitor) {
    PullBack(normal.left, normal.right, int64_t{monitor.Left} + monitor.Width, kMinimumWidth);
    PullBack(normal.top, normal.bottom, int64_t{monitor.Top} + monitor.Height, kMinimumHeight);
    const int32_t workareaTop = monitor.WorkareaRect.Top;
    if (normal.top < workareaTop) {
        normal.bottom = Saturate(int64_t{normal.bottom} + workareaTop - normal.top);
        normal.top = workareaTop;
    }
}

}  // namespace

bool RestoreWindowPlacement(QWidget* form, std::shared_ptr<TProgramCache>& store, const UnicodeString& section) {
    WINDOWPLACEMENT placement = EmptyPlacement();
    try {
        if (!store) return true;
        store->OpenSection(section);
        const auto fields = Fields(placement);
        for (size_t i = 0; i < fields.size(); ++i) *fields[i] = store->ReadInteger(kNames[i], 0);
    } catch (...) {
        return true;  // not stored (yet): the window stays where it is
    }
    RECT& normal = placement.rcNormalPosition;
    const std::optional<TMonitor> monitor = MonitorFromPoint(normal.left, normal.top);
    if (!monitor) return true;
    PullOntoMonitor(normal, *monitor);
    SetWindowPlacement(form, &placement);
    return true;
}

bool SaveWindowPlacement(QWidget* form, std::shared_ptr<TProgramCache>& store, const UnicodeString& section) {
    WINDOWPLACEMENT placement = EmptyPlacement();
    if (!GetWindowPlacement(form, &placement) || !store) return true;
    store->OpenSection(section);
    const auto fields = Fields(placement);
    for (size_t i = 0; i < fields.size(); ++i) store->WriteInteger(kNames[i], *fields[i]);
    return true;
}

}  // namespace orvik
