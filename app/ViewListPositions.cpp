#include "app/ViewListPositions.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

// Index: list position; value: code. Mode and direction lists run in code order.
constexpr std::array<uint32_t, 7> LayoutOfPosition = {0, 1, 4, 2, 5, 3, 6};
// Index: code; value: list position.
constexpr std::array<int, 7> PositionOfLayout = {0, 1, 3, 5, 2, 4, 6};

constexpr uint32_t PageModeCount = 3;
constexpr uint32_t DirectionCount = 3;

bool InRange(int position, uint32_t count) { return position >= 0 && static_cast<uint32_t>(position) < count; }

}  // namespace

int PageModeToPosition(TViewPageMode mode) {
    const auto code = static_cast<uint32_t>(mode);
    return code < PageModeCount ? static_cast<int>(code) : 0;
}

TViewPageMode PositionToPageMode(int position) {
    return static_cast<TViewPageMode>(InRange(position, PageModeCount) ? position : 0);
}

int PageLayoutToPosition(TViewPageLayout layout) {
    const auto code = static_cast<uint32_t>(layout);
    return code < PositionOfLayout.size() ? PositionOfLayout[code] : 0;
}

TViewPageLayout PositionToPageLayout(int position) {
    const bool known = InRange(position, LayoutOfPosition.size());
    return static_cast<TViewPageLayout>(known ? LayoutOfPosition[static_cast<size_t>(position)] : 0);
}

int DirectionToPosition(TViewDirection direction) {
    const auto code = static_cast<uint32_t>(direction);
    return code < DirectionCount ? static_cast<int>(code) : 0;
}

TViewDirection PositionToDirection(int position) {
    return static_cast<TViewDirection>(InRange(position, DirectionCount) ? position : 0);
}
