/*
 * Converts between a list's selected position and its view-setting code by walking the same rows
 * that fill the list. Both directions fall back to 0 for anything the table lacks. Position and
 * code can differ: in the layout table, Column sits at position 2.
 */
#include "app/ViewListPositions.h"

#include <cstddef>

#include "app/ViewSettingTables.h"

namespace {

// Anything outside the table maps to position 0, and position 0 to code 0.
template <typename TCode, size_t N>
int PositionOf(const TViewSettingRow<TCode> (&rows)[N], TCode code) {
    // The search is linear over the rows, and its index is the list position.
    for (size_t position = 0; position < N; ++position)
        if (rows[position].Code == code) return static_cast<int>(position);
    return 0;
}

template <typename TCode, size_t N>
TCode CodeAt(const TViewSettingRow<TCode> (&rows)[N], int position) {
    // A list with no selection gives -1, which becomes code 0. So does position 7 in the seven-row
    // layout table.
    if (position < 0 || static_cast<size_t>(position) >= N) return TCode{};
    return rows[static_cast<size_t>(position)].Code;
}

}  // namespace

int PageModeToPosition(TViewPageMode mode) { return PositionOf(PageModeRows, mode); }

TViewPageMode PositionToPageMode(int position) { return CodeAt(PageModeRows, position); }

int PageLayoutToPosition(TViewPageLayout layout) { return PositionOf(PageLayoutRows, layout); }

TViewPageLayout PositionToPageLayout(int position) { return CodeAt(PageLayoutRows, position); }

int DirectionToPosition(TViewDirection direction) { return PositionOf(DirectionRows, direction); }

TViewDirection PositionToDirection(int position) { return CodeAt(DirectionRows, position); }
