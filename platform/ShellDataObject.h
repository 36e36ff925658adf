#pragma once
// The data object of a drag of shell items, as a file manager offers it:
// "Shell IDList Array" first, then CF_HDROP (the paths of the items that are
// in the file system) when there is any such item. Both are rendered anew in
// global memory at each GetData.

#include <cstdint>
#include <vector>

#include "platform/OleDataObject.h"
#include "platform/UnicodeString.h"

// One dragged thing: an absolute path in the file system, or the text (such
// as a URL) of an item outside it.
struct DraggedItem {
    UnicodeString Text;
    bool InFileSystem;
};

// The head of CF_HDROP data: the offset of the paths, a drop point and the
// width of their characters; the paths follow, each terminated, and one
// more terminator ends them.
struct DROPFILES {
    std::uint32_t pFiles;
    POINTL pt;
    std::int32_t fNC;
    std::int32_t fWide;
};

// A new data object (count 1) for items, in their order.
IDataObject* CreateShellDataObject(std::vector<DraggedItem> items);
