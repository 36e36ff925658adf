/*
 * Checks the drag-and-drop layer: registering clipboard formats and reading their names back,
 * lstrcmpW, counted global memory locks, releasing storage media, drop-target registration and its
 * reference counts, and the shell data object that offers files both as an ID list and as CF_HDROP
 * paths. CountingTarget is a drop target whose methods all return S_OK; it is used only for its
 * reference count. RefusingWindowSystem, once installed with SetDropWindowSystem, makes every
 * attach fail. Formats collects the formats a data object offers for reading.
 */
#include "platform/OleDragDrop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/ClipboardFormat.h"
#include "platform/OleObject.h"
#include "platform/ShellDataObject.h"
#include "platform/ShellIdListArray.h"
#include "platform/WideText.h"

namespace {

class CountingTarget final : public OleObject<IDropTarget> {
public:
    CountingTarget() = default;
    HRESULT DragEnter(IDataObject*, std::uint32_t, POINTL, std::uint32_t*) override { return S_OK; }
    HRESULT DragOver(std::uint32_t, POINTL, std::uint32_t*) override { return S_OK; }
    HRESULT DragLeave() override { return S_OK; }
    HRESULT Drop(IDataObject*, std::uint32_t, POINTL, std::uint32_t*) override { return S_OK; }
};

class RefusingWindowSystem : public DropWindowSystem {
public:
    bool Attach(HWND) override { return false; }
    void Detach(HWND) override {}
};

// Takes entries one at a time until Next stops returning S_OK and then releases the enumerator, so
// the vector keeps the order in which the object offers its formats.
std::vector<FORMATETC> Formats(IDataObject* data) {
    IEnumFORMATETC* enumerator = nullptr;
    EXPECT_EQ(data->EnumFormatEtc(DATADIR_GET, &enumerator), S_OK);
    std::vector<FORMATETC> formats;
    FORMATETC format{};
    while (enumerator->Next(1, &format, nullptr) == S_OK) formats.push_back(format);
    enumerator->Release();
    return formats;
}

}  // namespace

TEST(ClipboardFormat, RegisteredNamesAreReadBackPredefinedOnesHaveNone) {
    // Registered formats lie at 0xC000 or above, and names match without regard to case, so the
    // lower-case spelling returns the same number.
    const CLIPFORMAT format = RegisterClipboardFormatW(u"Shell IDList Array");
    EXPECT_GE(format, 0xC000);
    EXPECT_EQ(RegisterClipboardFormatW(u"shell idlist array"), format);
    EXPECT_NE(RegisterClipboardFormatW(u"Another Format"), format);
    // An empty name registers nothing and gives 0.
    EXPECT_EQ(RegisterClipboardFormatW(u""), 0);

    char16_t name[256];
    // The result is the name's length without the terminator. With a buffer of 6, the name is cut
    // to 5 characters plus the terminator.
    EXPECT_EQ(GetClipboardFormatNameW(format, name, 256), 18);
    EXPECT_EQ(lstrcmpW(name, u"Shell IDList Array"), 0);
    EXPECT_EQ(GetClipboardFormatNameW(format, name, 6), 5);
    EXPECT_EQ(std::u16string(name), u"Shell");
    // Predefined formats such as CF_HDROP, and unknown numbers, have no name and give 0.
    EXPECT_EQ(GetClipboardFormatNameW(CF_HDROP, name, 256), 0);
    EXPECT_EQ(GetClipboardFormatNameW(0xFFFF, name, 256), 0);
}

TEST(WideText, ComparesCodeUnitsAndTakesNullForEmpty) {
    EXPECT_EQ(lstrcmpW(u"abc", u"abc"), 0);
    EXPECT_LT(lstrcmpW(u"abc", u"abd"), 0);
    EXPECT_GT(lstrcmpW(u"abc", u"ab"), 0);
    // Comparison goes by code unit, so here, unlike with format names, case matters.
    EXPECT_NE(lstrcmpW(u"Shell IDList Array", u"shell idlist array"), 0);
    // A null string compares equal to the empty one.
    EXPECT_EQ(lstrcmpW(nullptr, u""), 0);
}

TEST(GlobalMemory, LocksAreCountedAndContentIsKept) {
    const char text[] = "abc";
    HGLOBAL memory = GlobalCopyOf(text, sizeof text);
    EXPECT_EQ(GlobalSize(memory), sizeof text);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(memory)), "abc");
    EXPECT_NE(GlobalLock(memory), nullptr);
    // Each lock adds to a count. After two locks, the first unlock returns true because one lock
    // remains. Later unlocks return false once the count is zero.
    EXPECT_TRUE(GlobalUnlock(memory));
    EXPECT_FALSE(GlobalUnlock(memory));
    EXPECT_FALSE(GlobalUnlock(memory));
    EXPECT_EQ(GlobalFree(memory), nullptr);
    // Null handles give a null pointer and a size of 0 rather than failing.
    EXPECT_EQ(GlobalLock(nullptr), nullptr);
    EXPECT_EQ(GlobalSize(nullptr), 0u);
}

TEST(OleDataObject, ReleasingAMediumFreesItsMemoryOrReleasesItsOwner) {
    const char bytes[] = "x";
    // A medium without an owner is freed by ReleaseStgMedium, and its handle is cleared.
    STGMEDIUM own{TYMED_HGLOBAL, GlobalCopyOf(bytes, sizeof bytes), nullptr};
    ReleaseStgMedium(&own);  // the sanitizer build sees a leak if nothing is freed
    EXPECT_EQ(own.hGlobal, nullptr);

    auto* owner = new CountingTarget;
    owner->AddRef();
    HGLOBAL shared = GlobalCopyOf(bytes, sizeof bytes);
    // With pUnkForRelease set, release drops the owner's reference instead of freeing the memory,
    // which stays with the owner.
    STGMEDIUM lent{TYMED_HGLOBAL, shared, owner};
    ReleaseStgMedium(&lent);
    EXPECT_EQ(lent.pUnkForRelease, nullptr);
    EXPECT_EQ(owner->Release(), 0u);                                  // the medium gave back its reference
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(shared)), "x");  // and left the owner's data alone
    GlobalFree(shared);
}

TEST(OleDragDrop, RegistrationNeedsOleAndHoldsAReference) {
    int windowObject = 0;
    HWND window = &windowObject;
    auto* target = new CountingTarget;
    // Registration before OleInitialize fails with CO_E_NOTINITIALIZED.
    EXPECT_EQ(RegisterDragDrop(window, target), CO_E_NOTINITIALIZED);

    ASSERT_EQ(OleInitialize(nullptr), S_OK);
    // Initialization is counted. The second call gives S_FALSE and is matched by the uninitialize
    // just below, so the first initialization stays in effect until the test's last line.
    EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
    OleUninitialize();
    EXPECT_EQ(RegisterDragDrop(window, nullptr), E_INVALIDARG);
    EXPECT_EQ(RegisterDragDrop(nullptr, target), DRAGDROP_E_INVALIDHWND);
    EXPECT_EQ(RegisterDragDrop(window, target), S_OK);
    // A window holds one target, so a second registration is refused.
    EXPECT_EQ(RegisterDragDrop(window, target), DRAGDROP_E_ALREADYREGISTERED);

    // The lookup hands back an added reference, so the count stands at 3 before the Release below.
    IDropTarget* found = GetRegisteredDropTarget(window);
    EXPECT_EQ(found, target);
    EXPECT_EQ(found->Release(), 2u);  // the registration's reference and ours

    // Revoking drops the registration's reference and leaves only the creator's, which is why
    // AddRef then gives 2.
    EXPECT_EQ(RevokeDragDrop(window), S_OK);
    EXPECT_EQ(RevokeDragDrop(window), DRAGDROP_E_NOTREGISTERED);
    EXPECT_EQ(GetRegisteredDropTarget(window), nullptr);
    EXPECT_EQ(target->AddRef(), 2u);
    target->Release();

    RefusingWindowSystem refusing;
    // SetDropWindowSystem returns the system it replaces so that it can be put back. While the
    // refusing one is in place, registration reports an invalid window.
    DropWindowSystem* previous = SetDropWindowSystem(&refusing);
    EXPECT_EQ(RegisterDragDrop(window, target), DRAGDROP_E_INVALIDHWND);
    SetDropWindowSystem(previous);
    // The failed registration kept no reference, so the creator's release brings the count to 0.
    EXPECT_EQ(target->Release(), 0u);
    OleUninitialize();
}

TEST(ShellDataObject, OffersTheIdListBeforeThePathsOfFiles) {
    const CLIPFORMAT idList = RegisterClipboardFormatW(CFSTR_SHELLIDLIST);
    // Only the two entries marked true are files; the URL is left out of the file list.
    IDataObject* data = CreateShellDataObject({{UnicodeString(u"/d/a b.pdf"), true},
                                               {UnicodeString(u"https://example.com/"), false},
                                               {UnicodeString(u"/d/日本.pdf"), true}});
    const auto formats = Formats(data);
    ASSERT_EQ(formats.size(), 2u);
    EXPECT_EQ(formats[0].cfFormat, idList);
    EXPECT_EQ(formats[1].cfFormat, CF_HDROP);
    for (const FORMATETC& f : formats) {
        EXPECT_EQ(f.tymed, TYMED_HGLOBAL);
        EXPECT_EQ(data->QueryGetData(&f), S_OK);
    }

    STGMEDIUM medium{};
    ASSERT_EQ(data->GetData(&formats[1], &medium), S_OK);
    const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(medium.hGlobal));
    DROPFILES head;
    std::memcpy(&head, bytes, sizeof head);
    EXPECT_EQ(head.fWide, 1);
    // The paths run from the pFiles offset to the end of the block, counted in UTF-16 units.
    const std::size_t count = (GlobalSize(medium.hGlobal) - head.pFiles) / sizeof(char16_t);
    std::u16string paths(count, u'\0');
    std::memcpy(paths.data(), bytes + head.pFiles, count * sizeof(char16_t));
    // Paths are separated by NULs, with an extra NUL ending the list: 10 + 1 + 9 + 1 + 1 = 22
    // units.
    EXPECT_EQ(paths, std::u16string(u"/d/a b.pdf\0/d/日本.pdf\0\0", 22));
    GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);
    EXPECT_EQ(medium.hGlobal, nullptr);

    FORMATETC inStream = formats[0];
    // Only TYMED_HGLOBAL is offered, so asking for a stream gives DV_E_TYMED from both the query
    // and the get.
    inStream.tymed = TYMED_ISTREAM;
    EXPECT_EQ(data->QueryGetData(&inStream), DV_E_TYMED);
    EXPECT_EQ(data->GetData(&inStream, &medium), DV_E_TYMED);
    IEnumFORMATETC* setter = nullptr;
    // Enumerating settable formats is not supported.
    EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, &setter), E_NOTIMPL);
    data->Release();

    // With no file entries, only one format is offered.
    IDataObject* onlyUrls = CreateShellDataObject({{UnicodeString(u"https://example.com/"), false}});
    EXPECT_EQ(Formats(onlyUrls).size(), 1u);
    onlyUrls->Release();
}
