#pragma once
// Positions of the window's three lists and the view-setting codes they
// stand for, as ViewSettingTables.h lists them. The layout list is ordered
// for the user, not by code. Anything outside a table (no selection, a code
// above the range) maps to 0.

#include "pdf/ViewSettings.h"

int PageModeToPosition(TViewPageMode mode);
TViewPageMode PositionToPageMode(int position);

int PageLayoutToPosition(TViewPageLayout layout);
TViewPageLayout PositionToPageLayout(int position);

int DirectionToPosition(TViewDirection direction);
TViewDirection PositionToDirection(int position);
