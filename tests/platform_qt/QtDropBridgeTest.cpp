/*
 * Tests the bridge that turns Qt drag and drop events on a widget into calls on an IDropTarget
 * registered for that widget. Each fixture test registers a RecordingTarget for its widget and
 * sends Qt drag events to the widget. The test then checks two things: what the target was called
 * with, read back from its "Shell IDList Array" record, and how the Qt event was answered. A
 * separate test checks how "text/uri-list" lines become file-system items or other items.
 */
#include "platform/qt/QtDropBridge.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/OleDragDrop.h"
#include "platform/OleObject.h"
#include "platform/ShellIdListArray.h"
#include "tests/common/SourceMimeData.h"

namespace {

using Paths = std::vector<std::u16string>;

// Registered once, when the program starts, so the fixture and the checks compare against the same
// format number.
const CLIPFORMAT IdListFormatId = RegisterClipboardFormatW(CFSTR_SHELLIDLIST);

// The file-system paths in a data object's "Shell IDList Array" record.
Paths IdListPaths(IDataObject* data) {
    // Index -1 asks for the whole record, held in global memory.
    FORMATETC format{IdListFormatId, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    // A data object that cannot give the record yields one "(no data)" entry, so a failed read
    // shows up in a comparison rather than as an empty list.
    if (data->GetData(&format, &medium) != S_OK) return {u"(no data)"};
    const auto* record = static_cast<const CIDA*>(GlobalLock(medium.hGlobal));
    Paths paths;
    // SHGetPathFromIDListW writes at most MAX_PATH characters; c_str() then cuts the copy at the
    // first null.
    std::u16string path(MAX_PATH, u'\0');
    for (std::uint32_t i = 0; i < record->cidl; ++i) {
        // Each item in the record is relative to its folder, so the two are joined into one
        // absolute list and freed after use; an item with no file-system path reads as "(other)".
        ITEMIDLIST* absolute = ILCombine(CidaFolder(record), CidaItem(record, i));
        paths.push_back(SHGetPathFromIDListW(absolute, path.data()) ? std::u16string(path.c_str()) : u"(other)");
        ILFree(absolute);
    }
    GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);
    return paths;
}

// Lists the formats in the order the data object's enumerator gives them, so a test can check that
// order.
std::vector<CLIPFORMAT> FormatsOf(IDataObject* data) {
    IEnumFORMATETC* formats = nullptr;
    data->EnumFormatEtc(DATADIR_GET, &formats);
    std::vector<CLIPFORMAT> found;
    FORMATETC format{};
    while (formats->Next(1, &format, nullptr) == S_OK) found.push_back(format.cfFormat);
    formats->Release();
    return found;
}

// A target that records the calls it gets and answers with Answer.
class RecordingTarget final : public OleObject<IDropTarget> {
public:
    RecordingTarget() = default;

    // Each of DragEnter, DragOver and Drop answers with this effect; a test sets it to
    // DROPEFFECT_NONE to refuse.
    std::uint32_t Answer = DROPEFFECT_LINK;
    // One name per call, in order, so a test can check the exact sequence the bridge produced.
    std::vector<std::string> Calls;
    std::vector<CLIPFORMAT> Formats;
    Paths EnteredPaths;
    Paths DroppedPaths;
    // Kept only to compare pointers: a drop must hand over the same data object that the enter
    // did.
    IDataObject* EnteredData = nullptr;
    IDataObject* DroppedData = nullptr;

    HRESULT DragEnter(IDataObject* data, std::uint32_t, POINTL, std::uint32_t* effect) override {
        Calls.push_back("enter");
        EnteredData = data;
        Formats = FormatsOf(data);
        EnteredPaths = IdListPaths(data);
        *effect = Answer;
        return S_OK;
    }
    HRESULT DragOver(std::uint32_t, POINTL, std::uint32_t* effect) override {
        Calls.push_back("over");
        *effect = Answer;
        return S_OK;
    }
    HRESULT DragLeave() override {
        Calls.push_back("leave");
        return S_OK;
    }
    HRESULT Drop(IDataObject* data, std::uint32_t, POINTL, std::uint32_t* effect) override {
        Calls.push_back("drop");
        DroppedData = data;
        DroppedPaths = IdListPaths(data);
        *effect = Answer;
        return S_OK;
    }
};

class QtDropBridgeTest : public testing::Test {
protected:
    void SetUp() override {
        OleInitialize(nullptr);
        target = new RecordingTarget;
        // Registering is what makes the widget accept drops and routes its Qt events to the
        // target; ASSERT stops the test if it fails.
        ASSERT_EQ(RegisterDragDrop(DropWindowHandle(&widget), target), S_OK);
    }
    void TearDown() override {
        RevokeDragDrop(DropWindowHandle(&widget));
        // Revoked first, so the registration no longer holds the target when the fixture lets go
        // of it.
        target->Release();
        OleUninitialize();
    }

    static QMimeData* UriList(const char* text) {
        auto* mime = new QMimeData;
        mime->setData("text/uri-list", QByteArray(text));
        return mime;
    }

    // Returns whether the widget accepted the event, which is how the bridge reports a refusal to
    // Qt.
    bool Send(QEvent& event) {
        QCoreApplication::sendEvent(&widget, &event);
        return event.isAccepted();
    }

    QWidget widget;
    RecordingTarget* target = nullptr;
    // All three actions are offered, so only the target's answer decides which action is chosen.
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
};

}  // namespace

// A file URL's path is decoded from the URL's own bytes: a name's bytes that
// are not UTF-8, percent-escaped or plain, stay those bytes.
TEST(QtDropBridge, UrlsBecomeFileSystemItemsOrOtherItems) {
    // uri is one line of "text/uri-list"; text is the expected item text; inFileSystem tells a
    // path apart from an item kept as its original URL. For example, "%00" would put a null into
    // the path, so that URL stays a non-file item, as do a URL with a host other than localhost
    // and an https URL.
    struct Case {
        const char* uri;
        UnicodeString text;
        bool inFileSystem;
    };
    const Case cases[] = {
        {"file:///tmp/with%20blank/a%20b.pdf", u"/tmp/with blank/a b.pdf", true},
        {"file:///tmp/%E6%97%A5%E6%9C%AC%E8%AA%9E/%E8%B3%87%E6%96%99.pdf", u"/tmp/日本語/資料.pdf", true},
        {"file:///tmp/日本語 raw.pdf", u"/tmp/日本語 raw.pdf", true},
        {"file:///tmp/100%25%20done%23.pdf", u"/tmp/100% done#.pdf", true},
        {"file://localhost/tmp/c.pdf", u"/tmp/c.pdf", true},
        {"FILE://LocalHost/tmp/c.pdf", u"/tmp/c.pdf", true},
        {"file:/tmp/short.pdf", u"/tmp/short.pdf", true},
        {"file:///tmp/a.pdf?query#fragment", u"/tmp/a.pdf", true},
        {"file:///tmp/caf%E9.pdf", UnicodeString::FromFileName("/tmp/caf\xE9.pdf"), true},
        {"file:///tmp/caf\xE9 plain.pdf", UnicodeString::FromFileName("/tmp/caf\xE9 plain.pdf"), true},
        {"file:///tmp/%97%5C%92%E8%95%5C.pdf", UnicodeString::FromFileName("/tmp/\x97\\\x92\xE8\x95\\.pdf"), true},
        {"file:///tmp/caf%EF%BF%BD.pdf", u"/tmp/caf\xFFFD.pdf", true},
        {"file:///tmp/50%.pdf", u"/tmp/50%.pdf", true},
        {"file:///tmp/nul%00.pdf", u"file:///tmp/nul%00.pdf", false},
        {"file://otherhost/share/d.pdf", u"file://otherhost/share/d.pdf", false},
        {"https://example.com/a%20b.pdf", u"https://example.com/a%20b.pdf", false},
    };
    for (const Case& c : cases) {
        // Each line is ended with CRLF, the line end the uri-list format uses.
        const SourceMimeData mime(QByteArray(c.uri) + "\r\n");
        const auto items = DraggedItemsFromMime(&mime);
        ASSERT_EQ(items.size(), 1u) << c.uri;
        EXPECT_EQ(items[0].Text, c.text) << c.uri;
        EXPECT_EQ(items[0].InFileSystem, c.inFileSystem) << c.uri;
    }
    // Comment lines and empty lines are skipped. Spaces around a URL are trimmed, a bare LF also
    // ends a line, and the last line needs no line end, which leaves three items.
    const SourceMimeData list("# a comment\r\nfile:///tmp/a.pdf\r\n\r\n  file:///tmp/b%E9.pdf  \nfile:///tmp/c.pdf");
    const auto items = DraggedItemsFromMime(&list);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].Text, UnicodeString::FromFileName("/tmp/b\xE9.pdf"));
    EXPECT_EQ(items[2].Text, u"/tmp/c.pdf");
    // setUrls goes through QUrl, not raw text; the %E9 byte still comes back as that byte in the
    // name.
    QMimeData fromUrls;  // a drag inside this program
    fromUrls.setUrls({QUrl::fromEncoded("file:///tmp/caf%E9.pdf")});
    ASSERT_EQ(DraggedItemsFromMime(&fromUrls).size(), 1u);
    EXPECT_EQ(DraggedItemsFromMime(&fromUrls)[0].Text, UnicodeString::FromFileName("/tmp/caf\xE9.pdf"));
    QMimeData textOnly;
    textOnly.setText("/tmp/a.pdf");
    // Plain text alone gives no items: only URLs are read.
    EXPECT_TRUE(DraggedItemsFromMime(&textOnly).empty());
}

// The target answers LINK, so enter, move and drop are all accepted with Qt::LinkAction.
TEST_F(QtDropBridgeTest, DragIsPassedOnAndAnsweredWithTheLinkAction) {
    EXPECT_TRUE(widget.acceptDrops());
    std::unique_ptr<QMimeData> mime(
        UriList("file:///tmp/with%20blank/a%20b.pdf\r\nhttps://example.com/x.pdf\r\n"
                "file:///tmp/%E6%97%A5%E6%9C%AC%E8%AA%9E.pdf\r\n"));

    QDragEnterEvent enter(QPoint(5, 5), offered, mime.get(), Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(Send(enter));
    EXPECT_EQ(enter.dropAction(), Qt::LinkAction);
    // The record is listed before CF_HDROP.
    EXPECT_EQ(target->Formats, (std::vector<CLIPFORMAT>{IdListFormatId, CF_HDROP}));
    // The https URL is still an item in the record, but it has no file-system path, so it reads as
    // "(other)" in the middle position.
    const Paths expected{u"/tmp/with blank/a b.pdf", u"(other)", u"/tmp/日本語.pdf"};
    EXPECT_EQ(target->EnteredPaths, expected);

    QDragMoveEvent move(QPoint(6, 6), offered, mime.get(), Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(Send(move));
    EXPECT_EQ(move.dropAction(), Qt::LinkAction);

    QDropEvent drop(QPointF(6, 6), offered, mime.get(), Qt::NoButton, Qt::NoModifier);
    EXPECT_TRUE(Send(drop));
    EXPECT_EQ(drop.dropAction(), Qt::LinkAction);
    // DroppedPaths is read inside Drop, so a match shows the data object was still usable while
    // the Qt drop event was being handled.
    EXPECT_EQ(target->DroppedPaths, expected);  // the target ran inside the drop
    EXPECT_EQ(target->DroppedData, target->EnteredData);
    // No "leave" is reported before the drop.
    EXPECT_EQ(target->Calls, (std::vector<std::string>{"enter", "over", "drop"}));
}

TEST_F(QtDropBridgeTest, RefusedDragIsIgnoredAndLeavingIsReported) {
    target->Answer = DROPEFFECT_NONE;
    std::unique_ptr<QMimeData> mime(UriList("file:///tmp/a.txt\r\n"));
    QDragEnterEvent refused(QPoint(5, 5), offered, mime.get(), Qt::LeftButton, Qt::NoModifier);
    // A DROPEFFECT_NONE answer leaves the Qt event ignored, yet the target has still seen the
    // items.
    EXPECT_FALSE(Send(refused));
    EXPECT_EQ(target->EnteredPaths, Paths{u"/tmp/a.txt"});

    target->Answer = DROPEFFECT_LINK;
    QDragEnterEvent enter(QPoint(5, 5), offered, mime.get(), Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(Send(enter));
    QDragLeaveEvent leave;
    Send(leave);
    // The refused enter gets no "leave" of its own. Only the accepted one does, when Qt reports
    // the leave event.
    EXPECT_EQ(target->Calls, (std::vector<std::string>{"enter", "enter", "leave"}));
}

// Without Qt::LinkAction on offer, a LINK answer becomes Qt::CopyAction. Qt::MoveAction is never
// chosen for it.
TEST_F(QtDropBridgeTest, SourcesWithoutLinkingGetACopyButNeverAMove) {
    std::unique_ptr<QMimeData> mime(UriList("file:///tmp/a.pdf\r\n"));
    QDragEnterEvent copyOrMove(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton,
                               Qt::NoModifier);
    EXPECT_TRUE(Send(copyOrMove));
    EXPECT_EQ(copyOrMove.dropAction(), Qt::CopyAction);
    QDropEvent dropped(QPointF(6, 6), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::NoButton, Qt::NoModifier);
    EXPECT_TRUE(Send(dropped));
    EXPECT_EQ(dropped.dropAction(), Qt::CopyAction);

    QDragEnterEvent moveOnly(QPoint(5, 5), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    // With only a move offered, the target is still asked, as the third "enter" shows, but the
    // event is refused.
    EXPECT_FALSE(Send(moveOnly));
    EXPECT_EQ(target->Calls, (std::vector<std::string>{"enter", "drop", "enter"}));
}

TEST_F(QtDropBridgeTest, RevokingStopsTheDeliveryAndUnknownWindowsAreRefused) {
    ASSERT_EQ(RevokeDragDrop(DropWindowHandle(&widget)), S_OK);
    // Revoking turns drops off on the widget again, so the enter below never reaches the target.
    EXPECT_FALSE(widget.acceptDrops());
    std::unique_ptr<QMimeData> mime(UriList("file:///tmp/a.pdf\r\n"));
    QDragEnterEvent enter(QPoint(5, 5), offered, mime.get(), Qt::LeftButton, Qt::NoModifier);
    Send(enter);
    EXPECT_TRUE(target->Calls.empty());

    int notAWidget = 0;
    // An address that is not a widget handle is refused with DRAGDROP_E_INVALIDHWND.
    EXPECT_EQ(RegisterDragDrop(&notAWidget, target), DRAGDROP_E_INVALIDHWND);
    ASSERT_EQ(RegisterDragDrop(DropWindowHandle(&widget), target), S_OK);  // for TearDown

    // A widget destroyed while registered takes its filter with it.
    auto* doomed = new QWidget;
    ASSERT_EQ(RegisterDragDrop(DropWindowHandle(doomed), target), S_OK);
    delete doomed;
    // Revoking after the widget is deleted is expected to succeed, because the registration was
    // already dropped along with the widget.
    EXPECT_EQ(RevokeDragDrop(doomed), S_OK);
}
