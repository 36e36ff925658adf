#pragma once
// Qt's side of OLE-shaped drag and drop. A window handle stands for a
// QWidget (it is the widget's address); once the bridge is installed,
// RegisterDragDrop on such a handle makes the widget accept drops, and Qt's
// drag events on it reach the registered IDropTarget:
//   drag-enter  builds a data object of the dragged URLs ("Shell IDList
//               Array" first, CF_HDROP after it) and calls DragEnter;
//   drag-move   calls DragOver; drag-leave calls DragLeave; drop calls Drop,
//               whose callbacks run inside the drop;
// each answered to Qt with the link action when the target chose the link
// effect, and refused otherwise. A source that offers no link action gets
// the copy action; one that offers neither link nor copy is refused (a move
// would make the source delete the file).

#include <vector>

#include "platform/OleTypes.h"
#include "platform/ShellDataObject.h"

class QMimeData;
class QWidget;

// Makes Qt deliver drags to registered targets; later calls do nothing.
void InstallQtDropBridge();

// The handle under which widget is registered as a drop target; installs
// the bridge, so that a registration with it receives Qt's drags.
HWND DropWindowHandle(QWidget* widget);

// The dragged items of mime's URL list, in order: a file URL on this host
// (no host or "localhost") with an absolute path is a file-system item with
// its path decoded from the URL's bytes (percent escapes of any byte
// included), a name's bytes that are not UTF-8 kept as
// UnicodeString::FromFileName keeps them; any other URL an item outside the
// file system.
std::vector<DraggedItem> DraggedItemsFromMime(const QMimeData* mime);
