#pragma once
// The record of a drag's shell items (CIDA), as the clipboard format
// "Shell IDList Array" carries it in global memory: a 32-bit count n, then
// n + 1 32-bit offsets from the record's start. The first locates the
// absolute item-ID list of the parent folder; the others the lists of the n
// items relative to it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/GlobalMemory.h"
#include "platform/ShellIdList.h"

// The registered name of the clipboard format of the record.
inline constexpr char16_t CFSTR_SHELLIDLIST[] = u"Shell IDList Array";

// The record's head; its offsets and lists follow it.
struct CIDA {
    std::uint32_t cidl;
};

// The parent folder's list, and the list of item index (0 to cidl - 1).
const ITEMIDLIST* CidaFolder(const CIDA* record);
const ITEMIDLIST* CidaItem(const CIDA* record, std::uint32_t index);

// The record for items (absolute lists) in global memory: their longest
// common beginning becomes the parent folder. Null when memory runs out.
HGLOBAL CreateShellIdListArray(const std::vector<ItemIdListBytes>& items);

// True when the record of size bytes holds its offsets and every list it
// locates ends inside it.
bool IsWellFormedShellIdListArray(const void* record, std::size_t size);
