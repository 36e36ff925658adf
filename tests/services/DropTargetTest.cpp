/*
 * Tests TDrop, which registers one window for drops, and the TDropTarget it creates, which answers
 * OLE's drag calls by asking two callbacks. The path form turns the source's "Shell IDList Array"
 * record into a list of paths; the medium form passes the raw storage medium instead. FakeData
 * acts as the drag source: it lists formats in a set order and gives bytes for each. A test can
 * break it to check refusals, and it records every GetData request. Other tests check reference
 * counts, which OLE initialisation TDrop undoes, and how registrations are replaced or revoked.
 */
#include "services/Drop.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/OleObject.h"

using namespace orvik;

namespace {

using Paths = std::vector<std::u16string>;

const CLIPFORMAT IdListFormatId = RegisterClipboardFormatW(CFSTR_SHELLIDLIST);

// Defaults: content aspect, all items (index -1), global memory.
FORMATETC Entry(CLIPFORMAT format, std::uint32_t tymed = TYMED_HGLOBAL, std::int32_t index = -1) {
    return {format, nullptr, DVASPECT_CONTENT, index, tymed};
}

// A drag source's data: the formats it lists in its order, and the bytes it
// gives for each in the storage type it chooses.
class FakeData final : public OleObject<IDataObject> {
public:
    FakeData() = default;

    // The enumerator returns formats in exactly this order, so the target's choice of the first
    // usable format can be checked.
    std::vector<FORMATETC> Listed;
    std::map<CLIPFORMAT, std::vector<std::uint8_t>> Bytes;
    // The medium type handed back, whatever type was asked for. Anything other than TYMED_HGLOBAL
    // comes with a null handle.
    std::uint32_t GivenTymed = TYMED_HGLOBAL;
    bool HasEnumerator = true;
    // Every FORMATETC asked for, including failed requests, so a test can see which format and
    // index the target used.
    std::vector<FORMATETC> Requested;

    HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) override {
        Requested.push_back(*format);
        if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
        const auto& bytes = Bytes.at(format->cfFormat);
        const bool inMemory = GivenTymed == TYMED_HGLOBAL;
        *medium = {GivenTymed, inMemory ? GlobalCopyOf(bytes.data(), bytes.size()) : nullptr, nullptr};
        return S_OK;
    }
    HRESULT QueryGetData(const FORMATETC* format) override {
        return Bytes.contains(format->cfFormat) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT EnumFormatEtc(std::uint32_t, IEnumFORMATETC** enumerator) override {
        *enumerator = HasEnumerator ? CreateFormatEnumerator(Listed) : nullptr;
        return HasEnumerator ? S_OK : E_NOTIMPL;
    }

    // The record of items: absolute paths, or "url:" texts for items
    // outside the file system.
    void SetItems(const std::vector<std::u16string>& items) {
        std::vector<ItemIdListBytes> lists;
        for (const auto& item : items) {
            // A "url:" prefix, four characters, marks an item outside the file system; the rest is
            // its text.
            const bool isUrl = item.starts_with(u"url:");
            lists.push_back(isUrl ? OtherItemIdList(UnicodeString(item.substr(4)))
                                  : FileSystemItemIdList(UnicodeString(item)));
        }
        HGLOBAL memory = CreateShellIdListArray(lists);
        const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(memory));
        // The whole allocation is copied, and the memory freed, so Bytes owns the only copy of the
        // record.
        Bytes[IdListFormatId].assign(bytes, bytes + GlobalSize(memory));
        GlobalFree(memory);
        // A single zero byte, so CF_HDROP also has bytes to give; the medium test overwrites it
        // with a marker to tell the formats apart.
        Bytes[CF_HDROP] = {0};
    }
};

// FakeData is reference counted, so the smart pointer releases it rather than deleting it.
struct ReleaseData {
    void operator()(FakeData* data) const { data->Release(); }
};
using FakeDataPtr = std::unique_ptr<FakeData, ReleaseData>;

FakeDataPtr MakeData(std::vector<FORMATETC> listed, const std::vector<std::u16string>& items) {
    FakeDataPtr data(new FakeData);
    data->Listed = std::move(listed);
    data->SetItems(items);
    return data;
}

Paths PathsOf(const TStrings* list) {
    Paths paths;
    for (int i = 0; i < list->Count(); ++i) paths.push_back((*list)[i].str());
    return paths;
}

// A window registered in the path form; the callbacks record what they get.
class DropTargetTest : public testing::Test {
protected:
    void SetUp() override {
        // The check callback records the paths and answers with accept; the drop callback records
        // them and always succeeds. The window handle is only the address of an int.
        drop.Register(
            window, &owner,
            [this](TStrings* paths) {
                checked.push_back(PathsOf(paths));
                return accept;
            },
            [this](TStrings* paths) {
                dropped.push_back(PathsOf(paths));
                return true;
            });
        ASSERT_NE(drop.GetTarget(), nullptr);
    }

    TDropTarget& Target() { return *drop.GetTarget(); }

    HRESULT Enter(IDataObject* data, std::uint32_t& effect) {
        // Copy and move are offered, yet an accepted drag is answered with LINK.
        effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        return Target().DragEnter(data, MK_LBUTTON, {10, 20}, &effect);
    }
    std::uint32_t Over() {
        std::uint32_t effect = DROPEFFECT_COPY;
        EXPECT_EQ(Target().DragOver(MK_LBUTTON, {11, 21}, &effect), S_OK);
        return effect;
    }
    HRESULT DropOn(IDataObject* data, std::uint32_t& effect) {
        // COPY is set beforehand, so a result still equal to COPY shows that Drop left the effect
        // untouched.
        effect = DROPEFFECT_COPY;
        return Target().Drop(data, 0, {11, 21}, &effect);
    }

    int windowObject = 0;
    HWND window = &windowObject;
    int owner = 0;
    TDrop drop;
    bool accept = true;
    std::vector<Paths> checked;
    std::vector<Paths> dropped;
};

}  // namespace

TEST_F(DropTargetTest, AcceptedDragIsLinkedAndTheDropGetsEveryPathInOrder) {
    EXPECT_EQ(drop.GetWindow(), window);
    EXPECT_EQ(Target().GetWindow(), window);
    EXPECT_EQ(Target().GetContext(), &owner);
    // The target starts with two references, so removing either one alone must not delete it.
    EXPECT_EQ(Target().GetRefCount(), 2u);  // the registrar's and the registration's
    const FORMATETC& hdrop = Target().GetHDropFormat();
    EXPECT_EQ(hdrop.cfFormat, CF_HDROP);
    EXPECT_EQ(hdrop.ptd, nullptr);
    EXPECT_EQ(hdrop.dwAspect, DVASPECT_CONTENT);
    EXPECT_EQ(hdrop.lindex, -1);
    EXPECT_EQ(hdrop.tymed, TYMED_HGLOBAL);
    // Format 0 means the ID-list format is not yet known; it is filled in from the first drag.
    EXPECT_EQ(Target().GetIdListFormat().cfFormat, 0);

    // A name's bytes that are not UTF-8 pass through the item-ID lists as
    // they are, apart from the name that shows the same.
    const Paths items{u"/d/b.pdf",
                      u"/d/a b.PDF",
                      u"/d/日本語.pdf",
                      u"/d/b.pdf",
                      UnicodeString::FromFileName("/d/caf\xE9 \x97\x5C.pdf").str(),
                      UnicodeString::FromFileName("/d/caf\xEF\xBF\xBD \xEF\xBF\xBD\\.pdf").str()};
    auto data = MakeData({Entry(IdListFormatId), Entry(CF_HDROP)}, items);
    std::uint32_t effect = 0;
    EXPECT_EQ(Enter(data.get(), effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_LINK);
    EXPECT_EQ(checked, std::vector<Paths>{items});
    EXPECT_EQ(Over(), DROPEFFECT_LINK);
    EXPECT_EQ(Over(), DROPEFFECT_LINK);

    EXPECT_EQ(DropOn(data.get(), effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_LINK);
    EXPECT_EQ(dropped, std::vector<Paths>{items});
    // Drop reuses the check made on enter and only reads the paths again.
    EXPECT_EQ(checked.size(), 1u);  // the drop does not ask again
    // The drop read the ID-list record, not CF_HDROP.
    EXPECT_EQ(data->Requested.back().cfFormat, IdListFormatId);
}

TEST_F(DropTargetTest, RefusedDragHasNoEffectUntilTheNextEntry) {
    accept = false;
    auto data = MakeData({Entry(IdListFormatId)}, {u"/d/a.txt"});
    std::uint32_t effect = 0;
    // A refusal returns DRAGDROP_S_CANCEL with no effect, and DragOver repeats NONE.
    EXPECT_EQ(Enter(data.get(), effect), DRAGDROP_S_CANCEL);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(Over(), DROPEFFECT_NONE);
    EXPECT_EQ(Target().DragLeave(), S_OK);
    // Leaving does not clear a refusal; only the next DragEnter decides again.
    EXPECT_EQ(Over(), DROPEFFECT_NONE);

    accept = true;
    EXPECT_EQ(Enter(data.get(), effect), S_OK);
    EXPECT_EQ(Over(), DROPEFFECT_LINK);
    EXPECT_EQ(Target().DragLeave(), S_OK);
    // Leaving does not clear an acceptance either: DragOver keeps answering LINK.
    EXPECT_EQ(Over(), DROPEFFECT_LINK);  // leaving changes nothing
}

TEST_F(DropTargetTest, FormatsAndRecordsDecideWhichPathsArrive) {
    struct Case {
        const char* name;
        std::vector<FORMATETC> listed;
        Paths items;
        // An empty list means a format was found but gave no paths: the drag is refused, yet the
        // drop still returns S_OK.
        std::optional<Paths> paths;  // none: no format found, the drop fails
        std::uint32_t givenTymed = TYMED_HGLOBAL;
    };
    // 0xBFFF is used as a format number with no registered name.
    const CLIPFORMAT unnamed = 0xBFFF;
    const CLIPFORMAT otherName = RegisterClipboardFormatW(u"FileGroupDescriptorW");
    // The first of the two formats in listed order decides. With CF_HDROP first the path form gets
    // an empty list even though the ID list follows. Unnamed formats and formats with other names
    // are skipped, and items outside the file system are dropped from the list.
    const Case cases[] = {
        {"id list first, CF_HDROP after", {Entry(IdListFormatId), Entry(CF_HDROP)}, {u"/d/a.pdf"}, Paths{u"/d/a.pdf"}},
        {"CF_HDROP first", {Entry(CF_HDROP), Entry(IdListFormatId)}, {u"/d/a.pdf"}, Paths{}},
        {"CF_HDROP only", {Entry(CF_HDROP)}, {u"/d/a.pdf"}, Paths{}},
        {"unnamed and other formats first",
         {Entry(CF_TEXT), Entry(unnamed), Entry(otherName), Entry(IdListFormatId)},
         {u"/d/a.pdf"},
         Paths{u"/d/a.pdf"}},
        {"neither format", {Entry(CF_TEXT), Entry(otherName)}, {u"/d/a.pdf"}, std::nullopt},
        {"no formats", {}, {}, std::nullopt},
        {"count 0", {Entry(IdListFormatId)}, {}, Paths{}},
        {"only items outside the file system",
         {Entry(IdListFormatId)},
         {u"url:https://example.com/a.pdf", u"url:x"},
         Paths{}},
        {"mixed items",
         {Entry(IdListFormatId)},
         {u"url:https://example.com/", u"/d/a.pdf", u"url:y", u"/e/b.pdf"},
         Paths{u"/d/a.pdf", u"/e/b.pdf"}},
        {"listed in a stream and given so",
         {Entry(IdListFormatId, TYMED_ISTREAM)},
         {u"/d/a.pdf"},
         Paths{},
         TYMED_ISTREAM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        checked.clear();
        dropped.clear();
        auto data = MakeData(c.listed, c.items);
        data->GivenTymed = c.givenTymed;
        // Only a non-empty list is offered to the callbacks.
        const bool accepted = c.paths && !c.paths->empty();
        std::uint32_t effect = 0;
        EXPECT_EQ(Enter(data.get(), effect), accepted ? S_OK : DRAGDROP_S_CANCEL);
        EXPECT_EQ(effect, accepted ? DROPEFFECT_LINK : DROPEFFECT_NONE);
        EXPECT_EQ(checked, accepted ? std::vector<Paths>{*c.paths} : std::vector<Paths>{});

        const HRESULT result = DropOn(data.get(), effect);
        EXPECT_EQ(result, c.paths ? S_OK : E_FAIL);
        // Example: "neither format" has no paths, so Drop fails and the COPY set by DropOn stays.
        // "count 0" has an empty list, so Drop answers NONE. "mixed items" answers LINK.
        EXPECT_EQ(effect, !c.paths ? DROPEFFECT_COPY : accepted ? DROPEFFECT_LINK : DROPEFFECT_NONE);
        EXPECT_EQ(dropped, accepted ? std::vector<Paths>{*c.paths} : std::vector<Paths>{});
    }
}

TEST_F(DropTargetTest, SourcesThatCannotGiveTheirDataAreRefused) {
    struct Case {
        const char* name;
        // Each case breaks one part of an otherwise good source.
        std::function<void(FakeData&)> spoil;
    };
    const Case cases[] = {
        {"no format enumerator", [](FakeData& d) { d.HasEnumerator = false; }},
        {"listed but not rendered", [](FakeData& d) { d.Bytes.erase(IdListFormatId); }},
        {"given in another storage type", [](FakeData& d) { d.GivenTymed = TYMED_ISTREAM; }},
        {"a record pointing outside itself", [](FakeData& d) { d.Bytes[IdListFormatId][8] = 0xFF; }},
        {"a record cut short", [](FakeData& d) { d.Bytes[IdListFormatId].resize(10); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto data = MakeData({Entry(IdListFormatId)}, {u"/d/a.pdf"});
        c.spoil(*data);
        std::uint32_t effect = 0;
        EXPECT_EQ(Enter(data.get(), effect), DRAGDROP_S_CANCEL);
        EXPECT_EQ(effect, DROPEFFECT_NONE);
        // The drop result is not checked; what matters is that neither callback ran, as the checks
        // after the loop show.
        DropOn(data.get(), effect);
    }
    EXPECT_TRUE(checked.empty());
    EXPECT_TRUE(dropped.empty());
}

TEST_F(DropTargetTest, IdListFormatIsKeptFromTheFirstDrag) {
    std::uint32_t effect = 0;
    auto first = MakeData({Entry(IdListFormatId, TYMED_HGLOBAL, -1)}, {u"/d/a.pdf"});
    // The first drag fixes the ID-list FORMATETC the target keeps, here with index -1.
    Enter(first.get(), effect);
    EXPECT_EQ(Target().GetIdListFormat().lindex, -1);

    auto second = MakeData({Entry(IdListFormatId, TYMED_HGLOBAL, 7)}, {u"/d/b.pdf"});
    // A second source lists index 7. The kept format stays unchanged, yet the request uses the
    // source's own entry.
    EXPECT_EQ(Enter(second.get(), effect), S_OK);
    EXPECT_EQ(Target().GetIdListFormat().lindex, -1);
    EXPECT_EQ(Target().GetIdListFormat().cfFormat, IdListFormatId);
    EXPECT_EQ(second->Requested.back().lindex, 7);  // asked as the current source lists it
    EXPECT_EQ(checked.back(), Paths{u"/d/b.pdf"});
}

TEST_F(DropTargetTest, QueryInterfaceKnowsOnlyItsOwnInterfaces) {
    void* object = &owner;
    EXPECT_EQ(Target().QueryInterface(IID_IDataObject, &object), E_NOINTERFACE);
    // A failed query sets the out pointer to null.
    EXPECT_EQ(object, nullptr);
    for (const IID* iid : {&IID_IUnknown, &IID_IDropTarget}) {
        EXPECT_EQ(Target().QueryInterface(*iid, &object), S_OK);
        EXPECT_EQ(object, static_cast<IDropTarget*>(&Target()));
    }
    // Each successful query added a reference: 2 + 2 = 4.
    EXPECT_EQ(Target().GetRefCount(), 4u);
    EXPECT_EQ(Target().Release(), 3u);
    EXPECT_EQ(Target().Release(), 2u);
}

TEST_F(DropTargetTest, ReleasingTheLastReferenceDeletesTheTargetThroughItsRegistrar) {
    TDropTarget* target = &Target();
    EXPECT_EQ(target->AddRef(), 3u);
    EXPECT_EQ(target->Release(), 2u);
    EXPECT_EQ(RevokeDragDrop(window), S_OK);  // the registration lets go of its reference
    // Once both references are gone, the target is deleted and the registrar's pointer is cleared.
    EXPECT_EQ(target->Release(), 0u);
    EXPECT_EQ(drop.GetTarget(), nullptr);
    // Revoke still clears the window after the target is gone.
    drop.Revoke();
    EXPECT_EQ(drop.GetWindow(), nullptr);
}

TEST_F(DropTargetTest, RevokingTwiceEndsTheRegistrationOnce) {
    drop.Revoke();
    EXPECT_EQ(drop.GetWindow(), nullptr);
    EXPECT_EQ(drop.GetTarget(), nullptr);
    EXPECT_EQ(GetRegisteredDropTarget(window), nullptr);
    // A second Revoke leaves the state as it is.
    drop.Revoke();
    EXPECT_EQ(drop.GetWindow(), nullptr);
    EXPECT_EQ(drop.GetTarget(), nullptr);
}

namespace {

// True when this thread has OLE initialised: registering needs it.
bool OleIsInitialised() {
    int probeObject = 0;
    // The probe has no registrar and empty callbacks; it exists only to try a registration.
    auto* probe = new TDropTarget(nullptr, &probeObject, nullptr, TDropFilesEvent{}, TDropFilesEvent{});
    // RegisterDragDrop succeeds only when OLE is initialised on this thread, so success is the
    // test.
    const bool initialised = RegisterDragDrop(&probeObject, probe) == S_OK;
    if (initialised) RevokeDragDrop(&probeObject);
    probe->Release();
    return initialised;
}

}  // namespace

TEST(Drop, RegistrarUninitialisesOnlyTheOleItInitialised) {
    int windowObjects[2] = {};
    auto never = [](TStrings*) { return false; };
    ASSERT_FALSE(OleIsInitialised());
    {
        TDrop drop;
        // OLE is not initialised yet, so Register initialises it, and Revoke undoes only that.
        drop.Register(&windowObjects[0], nullptr, never, never);
        EXPECT_TRUE(OleIsInitialised());
        drop.Revoke();
        EXPECT_FALSE(OleIsInitialised());
    }

    ASSERT_EQ(OleInitialize(nullptr), S_OK);  // as the application does at start
    {
        TDrop drop;
        drop.Register(&windowObjects[0], nullptr, never, never);
        // Registering again revokes the first window's registration before making the new one.
        drop.Register(&windowObjects[1], nullptr, never, never);  // replaces the first registration
        EXPECT_EQ(drop.GetWindow(), &windowObjects[1]);
        EXPECT_NE(drop.GetTarget(), nullptr);
        EXPECT_EQ(GetRegisteredDropTarget(&windowObjects[0]), nullptr);
        IDropTarget* second = GetRegisteredDropTarget(&windowObjects[1]);
        EXPECT_EQ(second, drop.GetTarget());
        // The pointer returned by GetRegisteredDropTarget is released here.
        second->Release();
        drop.Revoke();
        drop.Revoke();
    }
    // The application's own initialisation is left in place, and only its own OleUninitialize ends
    // it.
    EXPECT_TRUE(OleIsInitialised());
    OleUninitialize();
    EXPECT_FALSE(OleIsInitialised());
}

TEST(Drop, FailedRegistrationLeavesNothingBehind) {
    int windowObject = 0;
    auto never = [](TStrings*) { return false; };
    TDrop holder;
    holder.Register(&windowObject, nullptr, never, never);
    TDrop drop;
    // The window already has a target, so registering fails and leaves neither a window nor a
    // target.
    drop.Register(&windowObject, nullptr, never, never);  // the window has a target already
    EXPECT_EQ(drop.GetWindow(), nullptr);
    EXPECT_EQ(drop.GetTarget(), nullptr);
    drop.Register(nullptr, nullptr, never, never);
    EXPECT_EQ(drop.GetTarget(), nullptr);
    holder.Revoke();
    // OLE is no longer initialised after the holder revokes, so the failed registrations left no
    // initialisation of their own behind.
    EXPECT_FALSE(OleIsInitialised());
}

TEST(Drop, MediumFormHandsOverTheRawDataOfEitherFormat) {
    int windowObject = 0;
    std::vector<CLIPFORMAT> checkedFormats;
    int drops = 0;
    bool accept = true;
    // Reads the first byte of the medium, which the test sets to tell which format's data arrived.
    auto formatOf = [](STGMEDIUM* medium) {
        const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(medium->hGlobal));
        const std::uint8_t first = bytes[0];
        GlobalUnlock(medium->hGlobal);
        return first;
    };
    TDrop drop;
    drop.Register(&windowObject, nullptr, TDropMediumEvent([&](STGMEDIUM* medium) {
        checkedFormats.push_back(formatOf(medium));
        return accept;
    }),
                  TDropMediumEvent([&](STGMEDIUM*) { return ++drops > 0; }));
    auto data = MakeData({Entry(CF_HDROP), Entry(IdListFormatId)}, {u"/d/a.pdf"});
    // CF_HDROP is listed first and marked with byte 15, so both checks below seeing 15 shows that
    // each enter used it.
    data->Bytes[CF_HDROP] = {15};
    std::uint32_t effect = 0;
    EXPECT_EQ(drop.GetTarget()->DragEnter(data.get(), 0, {}, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_LINK);
    EXPECT_EQ(drop.GetTarget()->Drop(data.get(), 0, {}, &effect), S_OK);
    EXPECT_EQ(drops, 1);

    accept = false;
    EXPECT_EQ(drop.GetTarget()->DragEnter(data.get(), 0, {}, &effect), DRAGDROP_S_CANCEL);
    EXPECT_EQ(checkedFormats, (std::vector<CLIPFORMAT>{15, 15}));

    // A pair with a callback missing refuses rather than calling nothing.
    drop.Register(&windowObject, nullptr, TDropMediumEvent{}, TDropMediumEvent([](STGMEDIUM*) { return true; }));
    EXPECT_EQ(drop.GetTarget()->DragEnter(data.get(), 0, {}, &effect), DRAGDROP_S_CANCEL);
}
