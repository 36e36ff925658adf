/*
 * Tests how the view lists' positions map to codes and back: the layout list follows its own
 * order, the mode and direction lists follow code order, and any position or code outside a table
 * maps to zero.
 */
#include <gtest/gtest.h>

#include "app/ViewListPositions.h"

namespace {

struct LayoutRow {
    int Position;
    uint32_t Code;
};

// The layout list shows the layouts in the user's order, not by code.
constexpr LayoutRow LayoutRows[] = {{0, 0}, {1, 1}, {2, 4}, {3, 2}, {4, 5}, {5, 3}, {6, 6}};

// Each row is checked both ways: position 2 gives code 4, and code 4 gives back position 2.
TEST(ViewListPositions, LayoutListMapsBothWays) {
    for (const LayoutRow& row : LayoutRows) {
        EXPECT_EQ(static_cast<uint32_t>(PositionToPageLayout(row.Position)), row.Code) << row.Position;
        EXPECT_EQ(PageLayoutToPosition(static_cast<TViewPageLayout>(row.Code)), row.Position) << row.Code;
    }
}

TEST(ViewListPositions, ModeAndDirectionListsRunInCodeOrder) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(static_cast<int>(PositionToPageMode(i)), i);
        EXPECT_EQ(PageModeToPosition(static_cast<TViewPageMode>(i)), i);
        EXPECT_EQ(static_cast<int>(PositionToDirection(i)), i);
        EXPECT_EQ(DirectionToPosition(static_cast<TViewDirection>(i)), i);
    }
}

TEST(ViewListPositions, AnythingOutsideTheTablesMapsToZero) {
    for (int position : {-1, 3, 7, 100}) {
        EXPECT_EQ(static_cast<int>(PositionToPageMode(position)), 0) << position;
        EXPECT_EQ(static_cast<int>(PositionToDirection(position)), 0) << position;
    }
    // Position 3 is left out here because the layout list has seven rows, so 3 is in range for it.
    for (int position : {-1, 7, 100}) EXPECT_EQ(static_cast<int>(PositionToPageLayout(position)), 0) << position;
    EXPECT_EQ(PageModeToPosition(static_cast<TViewPageMode>(3)), 0);
    EXPECT_EQ(PageLayoutToPosition(static_cast<TViewPageLayout>(7)), 0);
    // The largest 32-bit code also falls back to position 0.
    EXPECT_EQ(PageLayoutToPosition(static_cast<TViewPageLayout>(0xFFFFFFFFu)), 0);
    EXPECT_EQ(DirectionToPosition(static_cast<TViewDirection>(9)), 0);
}

}  // namespace
