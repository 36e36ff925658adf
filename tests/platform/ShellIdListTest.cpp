/*
 * Tests the item ID list helpers: building lists for file-system paths and for other items,
 * turning a list back into a path, joining a parent with a child, and packing lists into a shell
 * ID list array (CIDA) held in global memory. Lists are raw byte vectors that are read in place as
 * ITEMIDLIST through List. The array tests also check that a record can be validated against its
 * size, so a truncated or corrupted copy is rejected.
 */
#include "platform/ShellIdList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/ShellIdListArray.h"

namespace {

// Reads the bytes in place; the vector must outlive every use of the pointer.
const ITEMIDLIST* List(const ItemIdListBytes& bytes) { return reinterpret_cast<const ITEMIDLIST*>(bytes.data()); }

// The path of a list, or "(none)" when it is no file-system object.
std::u16string PathOf(const ITEMIDLIST* list) {
    // The buffer starts filled with '?', so a failed call that didn't clear it shows up as "(not
    // cleared)" and not as "(none)".
    std::u16string path(MAX_PATH, u'?');
    if (!SHGetPathFromIDListW(list, path.data())) return path[0] == u'\0' ? u"(none)" : u"(not cleared)";
    return path.c_str();
}

std::u16string CombinedPath(const ITEMIDLIST* parent, const ITEMIDLIST* child) {
    // ILCombine allocates a new list, and ILFree releases it once its path has been taken.
    ITEMIDLIST* combined = ILCombine(parent, child);
    std::u16string path = PathOf(combined);
    ILFree(combined);
    return path;
}

// The paths of a record's items, each combined with the parent folder.
std::vector<std::u16string> RecordPaths(HGLOBAL memory) {
    // The record is locked only while it is read, and unlocked before the paths are returned.
    const auto* record = static_cast<const CIDA*>(GlobalLock(memory));
    std::vector<std::u16string> paths;
    for (std::uint32_t i = 0; i < record->cidl; ++i)
        paths.push_back(CombinedPath(CidaFolder(record), CidaItem(record, i)));
    GlobalUnlock(memory);
    return paths;
}

}  // namespace

TEST(ShellIdList, FileSystemPathsComeBackAndOtherItemsHaveNone) {
    const struct {
        std::u16string given;
        std::u16string expected;
    } cases[] = {
        {u"/", u"/"},
        {u"/tmp/with blank/a b.pdf", u"/tmp/with blank/a b.pdf"},
        {u"/tmp/日本語のフォルダー/資料.PDF", u"/tmp/日本語のフォルダー/資料.PDF"},
        {u"//tmp//x/", u"/tmp/x"},
        {u"relative/a.pdf", u"(none)"},
        {u"", u"(none)"},
        {u"/" + std::u16string(MAX_PATH - 2, u'a'), u"/" + std::u16string(MAX_PATH - 2, u'a')},
        {u"/" + std::u16string(MAX_PATH - 1, u'a'), u"(none)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PathOf(List(FileSystemItemIdList(UnicodeString(c.given)))), c.expected)
            << UnicodeString(c.given).ToUtf8().substr(0, 40);
    }
    EXPECT_EQ(PathOf(List(OtherItemIdList(UnicodeString(u"https://example.com/a.pdf")))), u"(none)");
    // A null list gives no path.
    EXPECT_FALSE(SHGetPathFromIDListW(nullptr, std::u16string(MAX_PATH, u'x').data()));
}

TEST(ShellIdList, CombiningJoinsParentAndChild) {
    const ItemIdListBytes folder = FileSystemItemIdList(UnicodeString(u"/tmp/f"));
    const ItemIdListBytes whole = FileSystemItemIdList(UnicodeString(u"/tmp/f/a.pdf"));
    // ILGetSize counts the 2-byte terminator; leaving it out gives the offset where the folder's
    // items end in the whole list, so name keeps only the child's items and the terminator.
    const ItemIdListBytes name(whole.begin() + static_cast<std::ptrdiff_t>(ILGetSize(List(folder)) - 2), whole.end());
    EXPECT_EQ(CombinedPath(List(folder), List(name)), u"/tmp/f/a.pdf");
    // A null parent or child adds nothing to the other list.
    EXPECT_EQ(CombinedPath(nullptr, List(whole)), u"/tmp/f/a.pdf");
    EXPECT_EQ(CombinedPath(List(folder), nullptr), u"/tmp/f");
    EXPECT_EQ(ILCombine(nullptr, nullptr), nullptr);
    // A name without the root before it, or an item outside the file system
    // inside a path, is no file-system object.
    EXPECT_EQ(PathOf(List(name)), u"(none)");
    EXPECT_EQ(CombinedPath(List(folder), List(OtherItemIdList(UnicodeString(u"x")))), u"(none)");
}

TEST(ShellIdListArray, RecordKeepsItemsInOrderUnderTheirCommonFolder) {
    HGLOBAL sameFolder = CreateShellIdListArray({FileSystemItemIdList(UnicodeString(u"/d/b.pdf")),
                                                 FileSystemItemIdList(UnicodeString(u"/d/a.pdf")),
                                                 FileSystemItemIdList(UnicodeString(u"/d/b.pdf"))});
    // Duplicates are kept, in the order given.
    EXPECT_EQ(RecordPaths(sameFolder), (std::vector<std::u16string>{u"/d/b.pdf", u"/d/a.pdf", u"/d/b.pdf"}));
    const auto* record = static_cast<const CIDA*>(GlobalLock(sameFolder));
    // The record's folder is the items' common parent.
    EXPECT_EQ(PathOf(CidaFolder(record)), u"/d");
    EXPECT_TRUE(IsWellFormedShellIdListArray(record, GlobalSize(sameFolder)));
    GlobalUnlock(sameFolder);
    GlobalFree(sameFolder);

    HGLOBAL mixed = CreateShellIdListArray({FileSystemItemIdList(UnicodeString(u"/d/a.pdf")),
                                            OtherItemIdList(UnicodeString(u"https://example.com/")),
                                            FileSystemItemIdList(UnicodeString(u"/e/c.pdf"))});
    // The item outside the file system keeps its place in the record, but has no path.
    EXPECT_EQ(RecordPaths(mixed), (std::vector<std::u16string>{u"/d/a.pdf", u"(none)", u"/e/c.pdf"}));
    GlobalFree(mixed);

    HGLOBAL empty = CreateShellIdListArray({});
    // An empty array still makes a valid record, with a count of zero.
    EXPECT_EQ(static_cast<const CIDA*>(GlobalLock(empty))->cidl, 0u);
    EXPECT_TRUE(IsWellFormedShellIdListArray(GlobalLock(empty), GlobalSize(empty)));
    GlobalFree(empty);
}

TEST(ShellIdListArray, DamagedRecordsAreRecognised) {
    HGLOBAL memory = CreateShellIdListArray(
        {FileSystemItemIdList(UnicodeString(u"/d/a.pdf")), FileSystemItemIdList(UnicodeString(u"/e/b.pdf"))});
    const std::size_t size = GlobalSize(memory);
    std::vector<std::uint8_t> bytes(size);
    std::memcpy(bytes.data(), GlobalLock(memory), size);
    GlobalFree(memory);
    // Every length shorter than the whole record, down to zero, is rejected.
    for (std::size_t cut = 0; cut < size; ++cut) EXPECT_FALSE(IsWellFormedShellIdListArray(bytes.data(), cut)) << cut;

    auto damaged = [&](std::size_t at, std::uint32_t value) {
        std::vector<std::uint8_t> copy = bytes;
        std::memcpy(copy.data() + at, &value, sizeof value);
        return IsWellFormedShellIdListArray(copy.data(), copy.size());
    };
    // Offset 0 holds the item count.
    EXPECT_FALSE(damaged(0, 0xFFFFFFFF));                            // a count beyond the record
    // Offset 8 holds the first item's offset, just after the folder's offset at 4.
    EXPECT_FALSE(damaged(8, static_cast<std::uint32_t>(size)));      // an item offset beyond it
    EXPECT_FALSE(damaged(8, static_cast<std::uint32_t>(size - 1)));  // a list that does not end inside it
    // A null record with no size is rejected.
    EXPECT_FALSE(IsWellFormedShellIdListArray(nullptr, 0));
}
