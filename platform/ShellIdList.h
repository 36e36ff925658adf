#pragma once
// Item-ID lists: the shell's names for the things a user can drag (files,
// folders, and items outside the file system such as web addresses). A list
// is a run of items, each a 16-bit byte count (counting itself) followed by
// its bytes, ended by a zero count. An empty list names the top of the
// namespace. This platform's items are a kind byte and UTF-16 text:
//   the file-system root (no text), a name inside a file-system folder, or
//   an item outside the file system (its text, e.g. a URL).
// A list is a file-system object when it is the root followed by names.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/UnicodeString.h"

// The longest path, terminator included, that SHGetPathFromIDListW writes.
constexpr int MAX_PATH = 4096;

struct ITEMIDLIST;

// A new list: parent's items followed by child's (either may be null);
// null when both are. Freed with ILFree.
ITEMIDLIST* ILCombine(const ITEMIDLIST* parent, const ITEMIDLIST* child);
void ILFree(ITEMIDLIST* list);
// Bytes of the list, its terminator included; 0 for null.
std::size_t ILGetSize(const ITEMIDLIST* list);

// Writes the file-system path of list into path (room for MAX_PATH
// characters) and answers true; false, with an empty text, when the list is
// no file-system object or its path does not fit.
bool SHGetPathFromIDListW(const ITEMIDLIST* list, char16_t* path);

// The bytes of one list, its terminator included.
using ItemIdListBytes = std::vector<std::uint8_t>;

// The list of an absolute path ("/a/b"; empty parts are skipped); the empty
// list when the path is not absolute.
ItemIdListBytes FileSystemItemIdList(const UnicodeString& absolutePath);
// The list of one item outside the file system, named by text.
ItemIdListBytes OtherItemIdList(const UnicodeString& text);

// Bytes of the list that starts at bytes and must end within size bytes,
// its terminator included; 0 when it does not end there.
std::size_t WellFormedItemIdListSize(const void* bytes, std::size_t size);
