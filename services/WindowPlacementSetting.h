#pragma once
// Keeping a window's position, size and state between runs in an open
// key/value store: ten integer values in the store's key or a section of it,
// "wp_flags", "wp_show_cmd", "wp_min_pos_x", "wp_min_pos_y", "wp_max_pos_x",
// "wp_max_pos_y", "wp_norm_pos_left", "wp_norm_pos_top", "wp_norm_pos_right"
// and "wp_norm_pos_bottom".

#include <memory>

#include "platform/UnicodeString.h"
#include "services/ProgramCache.h"

class QWidget;

namespace orvik {

// Applies the stored placement, its right and bottom edges first pulled back
// onto the monitor nearest to its top-left corner (keeping at least 1024 x
// 768 where an edge was pulled back), then moved down, whole, where its top
// lies above that monitor's work area. A missing value leaves the window as
// it is. Always true.
bool RestoreWindowPlacement(QWidget* form, std::shared_ptr<TProgramCache>& store, const UnicodeString& section);

// Writes the window's placement; nothing when it cannot be read. Always true.
bool SaveWindowPlacement(QWidget* form, std::shared_ptr<TProgramCache>& store, const UnicodeString& section);

}  // namespace orvik
