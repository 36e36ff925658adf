/*
 * Writes and checks CIDA records. CreateShellIdListArray splits each absolute list into items with
 * SplitItems and takes the leading items they all share as the folder list. It then appends the
 * folder list and each item's remaining items after the head, writing each offset into the head
 * just before appending the list it names. CidaFolder and CidaItem read those offsets back.
 * IsWellFormedShellIdListArray checks that every offset in a record of known size leads to a list
 * that ends inside it.
 */
#include "platform/ShellIdListArray.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace {

constexpr std::size_t FieldSize = sizeof(std::uint32_t);

// memcpy is used because the record's bytes carry no alignment guarantee.
std::uint32_t ReadField(const void* record, std::size_t index) {
    std::uint32_t value;
    std::memcpy(&value, static_cast<const std::uint8_t*>(record) + index * FieldSize, FieldSize);
    return value;
}

const ITEMIDLIST* ListAt(const CIDA* record, std::uint32_t offset) {
    return reinterpret_cast<const ITEMIDLIST*>(reinterpret_cast<const std::uint8_t*>(record) + offset);
}

using Items = std::vector<std::span<const std::uint8_t>>;

// The items of a well-formed list, terminator left out.
Items SplitItems(const ItemIdListBytes& list) {
    // The spans point into list, so the result is valid only while that vector lives.
    Items items;
    for (std::size_t at = 0; at + 2 <= list.size();) {
        std::uint16_t count;
        std::memcpy(&count, list.data() + at, sizeof count);
        if (count == 0) break;
        items.emplace_back(list.data() + at, count);
        at += count;
    }
    return items;
}

bool SameItem(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) { return std::ranges::equal(a, b); }

// How many leading items all lists share, leaving every list one item.
std::size_t SharedItemCount(const std::vector<Items>& lists) {
    if (lists.empty()) return 0;
    std::size_t shared = lists.front().size();
    for (const Items& list : lists) {
        // Capping at size - 1 leaves every item at least its last item: a single item /a/b keeps
        // the folder root, "a" and the item "b". An empty list caps shared at 0.
        shared = std::min(shared, list.empty() ? 0 : list.size() - 1);
        for (std::size_t i = 0; i < shared; ++i) {
            // A mismatch at i lowers shared to i, which also ends this loop.
            if (!SameItem(list[i], lists.front()[i])) shared = i;
        }
    }
    return shared;
}

void AppendList(std::vector<std::uint8_t>& record, const Items& items, std::size_t first, std::size_t end) {
    for (std::size_t i = first; i < end; ++i) record.insert(record.end(), items[i].begin(), items[i].end());
    record.insert(record.end(), 2, 0);
}

void WriteField(std::vector<std::uint8_t>& record, std::size_t index, std::size_t value) {
    const auto field = static_cast<std::uint32_t>(value);
    std::memcpy(record.data() + index * FieldSize, &field, FieldSize);
}

}  // namespace

const ITEMIDLIST* CidaFolder(const CIDA* record) { return ListAt(record, ReadField(record, 1)); }

const ITEMIDLIST* CidaItem(const CIDA* record, std::uint32_t index) {
    // The index is widened before 2 is added, so an index near the 32-bit maximum does not wrap.
    return ListAt(record, ReadField(record, std::size_t{index} + 2));
}

HGLOBAL CreateShellIdListArray(const std::vector<ItemIdListBytes>& items) {
    std::vector<Items> lists;
    for (const auto& item : items) lists.push_back(SplitItems(item));
    const std::size_t shared = SharedItemCount(lists);

    // The head holds the count, the folder offset and one offset per item, all zero until they are
    // written.
    std::vector<std::uint8_t> record((items.size() + 2) * FieldSize, 0);
    WriteField(record, 0, items.size());
    // The folder list starts right after the head; with 2 items that is byte 16.
    WriteField(record, 1, record.size());
    // For /a/b/x and /a/b/y, shared is 3, so the folder is root, "a", "b" and the items are "x"
    // and "y".
    AppendList(record, lists.empty() ? Items{} : lists.front(), 0, shared);
    for (std::size_t i = 0; i < lists.size(); ++i) {
        WriteField(record, i + 2, record.size());
        AppendList(record, lists[i], shared, lists[i].size());
    }

    return GlobalCopyOf(record.data(), record.size());
}

bool IsWellFormedShellIdListArray(const void* record, std::size_t size) {
    if (!record || size < FieldSize) return false;
    // The count is read as 64 bits so that (count + 2) * 4 cannot overflow.
    const std::uint64_t count = ReadField(record, 0);
    if ((count + 2) * FieldSize > size) return false;
    // Fields 1 to count + 1 are the folder's offset and each item's offset.
    for (std::size_t i = 1; i <= count + 1; ++i) {
        const std::uint32_t offset = ReadField(record, i);
        if (offset >= size) return false;
        if (WellFormedItemIdListSize(static_cast<const std::uint8_t*>(record) + offset, size - offset) == 0)
            return false;
    }
    return true;
}
