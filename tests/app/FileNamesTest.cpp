// File names that are not UTF-8, named on the command line or dropped on the
// window (their URIs percent-escaped or plain): each proposes and converts
// exactly its own file, and the name beside it that shows the same is never
// touched.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>

#include "MainFormFixture.h"
#include "tests/common/FileNameBytes.h"
#include "tests/common/FileUri.h"
#include "tests/common/SourceMimeData.h"

namespace apptest {
namespace {

bool IsConverted(const std::filesystem::path& path) {
    return ReadFile(path).find("/PageMode/UseOutlines") != std::string::npos;
}

class FileNamesTest : public MainFormFixture {
protected:
    enum class Road { CommandLine, EscapedUri, PlainUri };

    // Converts the file of name (beside its look-alike, in a folder named
    // with bytes too) by the road, the save dialog confirming the proposal.
    void Convert(const filenames::TByteName& name, Road road) {
        const std::filesystem::path folder = Folder / ("in \xE9");
        std::filesystem::remove_all(folder);
        source = folder / (name.Name + ".pdf");
        beside = folder / (name.Beside + ".pdf");
        WriteFile(source, Pdf);
        WriteFile(beside, Pdf + "% the other file\n");
        NewForm();
        Dialogs->SaveAnswer = PathText(source);
        GetSetting()->PageMode = TViewPageMode(1);
        if (road == Road::CommandLine) {
            const std::string path = source.string();
            const char* argv[] = {"sandrel", path.c_str()};
            SetCommandLine(2, argv);
            Form->RunFormShow();
            SetCommandLineArguments({});
            WaitUntilIdle();
            return;
        }
        SetCommandLineArguments({});
        Form->RunFormShow();
        ASSERT_TRUE(Form->IsDropRegistered());
        const SourceMimeData mime(
            QByteArray::fromStdString(filenames::FileUri(source.string(), road == Road::EscapedUri) + "\r\n"));
        const Qt::DropActions offered = Qt::CopyAction | Qt::LinkAction;
        QDragEnterEvent enter(QPoint(5, 5), offered, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Form.get(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(6, 6), offered, &mime, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Form.get(), &drop);
        WaitUntilIdle();
    }

    void ExpectOnlyItsOwnFileConverted() {
        ASSERT_EQ(Dialogs->SaveRequests.size(), 1u);
        const auto& request = Dialogs->SaveRequests[0];
        EXPECT_EQ(request.InitialDir + request.FileName, PathText(source)) << "the proposal is the file itself";
        EXPECT_TRUE(IsConverted(source));
        EXPECT_EQ(ReadFile(std::filesystem::path(source).replace_extension(".bak")), Pdf);
        EXPECT_EQ(ReadFile(beside), Pdf + "% the other file\n");
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(beside).replace_extension(".bak")));
        EXPECT_TRUE(Dialogs->Messages.empty());
    }

    std::string Pdf = MinimalPdf();
    std::filesystem::path source, beside;
};

TEST_F(FileNamesTest, EachNameReachesItsOwnFileByEveryRoad) {
    const struct {
        const char* name;
        Road road;
    } roads[] = {
        {"command line", Road::CommandLine},
        {"dropped, URI escaped", Road::EscapedUri},
        {"dropped, URI plain", Road::PlainUri},
    };
    for (const auto& road : roads) {
        for (const filenames::TByteName& name : filenames::ByteNames()) {
            SCOPED_TRACE(std::string(road.name) + ", " + name.Label);
            Convert(name, road.road);
            ExpectOnlyItsOwnFileConverted();
        }
    }
}

}  // namespace
}  // namespace apptest
