/*
 * Builds, reads and checks this platform's item-ID lists in memory. FileSystemItemIdList and
 * OtherItemIdList build a list by appending items with AppendItem and closing it with
 * AppendTerminator. FileSystemPath walks a list back into a path for SHGetPathFromIDListW.
 * ILCombine, ILGetSize and ItemsSize share one rule: the bytes before the first zero count are the
 * items, and two zero bytes end the list. WellFormedItemIdListSize is the only walk here that a
 * byte count bounds, so it can check a list of unknown origin before the other routines read it.
 */
#include "platform/ShellIdList.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

enum ItemKind : std::uint8_t { RootItem = 1, NameItem = 2, OtherItem = 3 };

constexpr std::size_t CountSize = 2;
// An item's head is its 16-bit byte count and its kind byte; the UTF-16 text follows.
constexpr std::size_t ItemHeaderSize = CountSize + 1;

// memcpy is used because counts may sit at odd offsets: a root item is 3 bytes, so the next item
// starts at offset 3.
std::uint16_t ReadCount(const std::uint8_t* at) {
    std::uint16_t count;
    std::memcpy(&count, at, sizeof count);
    return count;
}

const std::uint8_t* Bytes(const ITEMIDLIST* list) { return reinterpret_cast<const std::uint8_t*>(list); }

// Bytes of the list without its terminator.
std::size_t ItemsSize(const ITEMIDLIST* list) {
    if (!list) return 0;
    std::size_t size = 0;
    while (const std::uint16_t count = ReadCount(Bytes(list) + size)) size += count;
    return size;
}

// The longest text an item holds; a longer one is cut (only texts outside the
// file system, such as data URLs, come near it).
constexpr std::size_t MaxItemText = (0xFFFF - ItemHeaderSize) / sizeof(char16_t);

void AppendItem(ItemIdListBytes& list, ItemKind kind, std::u16string_view text) {
    // Cutting the text at MaxItemText keeps the count within 16 bits: 32766 characters give 3 +
    // 65532 = 65535 bytes.
    text = text.substr(0, MaxItemText);
    // For example, the name "ab" gives 3 + 2 * 2 = 7 bytes.
    const std::size_t count = ItemHeaderSize + text.size() * sizeof(char16_t);
    const auto count16 = static_cast<std::uint16_t>(count);
    const std::size_t at = list.size();
    list.resize(at + count);
    std::memcpy(list.data() + at, &count16, sizeof count16);
    list[at + CountSize] = kind;
    if (!text.empty()) std::memcpy(list.data() + at + ItemHeaderSize, text.data(), text.size() * sizeof(char16_t));
}

// The terminator is a zero count, which is two zero bytes.
void AppendTerminator(ItemIdListBytes& list) { list.insert(list.end(), CountSize, 0); }

// The text of the item at item, whose byte count is count.
std::u16string ItemText(const std::uint8_t* item, std::uint16_t count) {
    std::u16string text((count - ItemHeaderSize) / sizeof(char16_t), u'\0');
    if (!text.empty()) std::memcpy(text.data(), item + ItemHeaderSize, text.size() * sizeof(char16_t));
    return text;
}

bool IsPathName(const std::u16string& name) {
    // The view of length 2 holds both '/' and a NUL, where a plain literal would end before the
    // NUL; a name containing either could not come back out of a path.
    return !name.empty() && name.find_first_of(std::u16string_view(u"/\0", 2)) == std::u16string::npos;
}

// The path of a root followed by names; empty when the list is anything else.
std::u16string FileSystemPath(const ITEMIDLIST* list) {
    const std::uint8_t* item = Bytes(list);
    std::uint16_t count = ReadCount(item);
    // The first item must be the root and carry no text, so its count must be exactly 3.
    if (count != ItemHeaderSize || item[CountSize] != RootItem) return {};
    std::u16string path;
    for (item += count; (count = ReadCount(item)) != 0; item += count) {
        const std::u16string name = ItemText(item, count);
        // Any item that is not a plain name makes the whole list no file-system object; for
        // example, root, "a", "b" gives "/a/b".
        if (item[CountSize] != NameItem || !IsPathName(name)) return {};
        path += u'/';
        path += name;
    }
    // A root alone yields "/".
    return path.empty() ? u"/" : path;
}

}  // namespace

ITEMIDLIST* ILCombine(const ITEMIDLIST* parent, const ITEMIDLIST* child) {
    if (!parent && !child) return nullptr;
    const std::size_t parentSize = ItemsSize(parent);
    const std::size_t childSize = ItemsSize(child);
    // calloc zeroes the buffer, so its last two bytes already form the terminator.
    auto* combined = static_cast<std::uint8_t*>(std::calloc(parentSize + childSize + CountSize, 1));
    if (!combined) return nullptr;
    if (parentSize) std::memcpy(combined, parent, parentSize);
    if (childSize) std::memcpy(combined + parentSize, child, childSize);
    return reinterpret_cast<ITEMIDLIST*>(combined);
}

void ILFree(ITEMIDLIST* list) { std::free(list); }

std::size_t ILGetSize(const ITEMIDLIST* list) { return list ? ItemsSize(list) + CountSize : 0; }

bool SHGetPathFromIDListW(const ITEMIDLIST* list, char16_t* path) {
    if (!path) return false;
    // The text is cleared before any check, so every false result leaves an empty text.
    path[0] = u'\0';
    if (!list) return false;
    const std::u16string found = FileSystemPath(list);
    // The path needs room for its terminator: 4095 characters fit MAX_PATH, but 4096 do not.
    if (found.empty() || found.size() >= static_cast<std::size_t>(MAX_PATH)) return false;
    std::memcpy(path, found.c_str(), (found.size() + 1) * sizeof(char16_t));
    return true;
}

ItemIdListBytes FileSystemItemIdList(const UnicodeString& absolutePath) {
    ItemIdListBytes list;
    const std::u16string& path = absolutePath.str();
    if (path.empty() || path[0] != u'/') {
        // A relative or empty path gives only the terminator, which is the empty list.
        AppendTerminator(list);
        return list;
    }
    AppendItem(list, RootItem, {});
    // The path is split at '/'; "/a//b/" yields root, "a", "b", because end > start skips the
    // empty parts.
    for (std::size_t start = 1; start <= path.size();) {
        std::size_t end = path.find(u'/', start);
        if (end == std::u16string::npos) end = path.size();
        if (end > start) AppendItem(list, NameItem, path.substr(start, end - start));
        start = end + 1;
    }
    AppendTerminator(list);
    return list;
}

ItemIdListBytes OtherItemIdList(const UnicodeString& text) {
    ItemIdListBytes list;
    AppendItem(list, OtherItem, text.str());
    AppendTerminator(list);
    return list;
}

std::size_t WellFormedItemIdListSize(const void* bytes, std::size_t size) {
    const auto* at = static_cast<const std::uint8_t*>(bytes);
    std::size_t offset = 0;
    while (offset + CountSize <= size) {
        const std::uint16_t count = ReadCount(at + offset);
        if (count == 0) return offset + CountSize;
        // Each count must cover the 3-byte head plus whole UTF-16 characters, so an even count or
        // one below 3 fails. For example, root (3), "ab" (7) and the terminator give 12.
        if (count < ItemHeaderSize || (count - ItemHeaderSize) % sizeof(char16_t) != 0) return 0;
        offset += count;
    }
    // Running out of bytes before a zero count gives 0, and so does an item whose count reaches
    // past the end.
    return 0;
}
