// A batch as the window runs it: the files are converted on the worker while
// the window's own thread goes on handling events, one file after the other,
// each failure shown in order with its file and reason; no second batch
// starts meanwhile; a close waits for the file being saved; the one question
// before existing files are replaced; a drop returns before its dialogs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "MainFormFixture.h"

namespace apptest {
namespace {

bool StartsWith(const UnicodeString& text, const UnicodeString& start) {
    return text.SubString(1, start.Length()) == start;
}

bool IsConverted(const std::filesystem::path& path) { return ReadFile(path).find("/UseOutlines") != std::string::npos; }

// A conversion that holds each file until the test lets it go, recording
// the jobs and the values it was given. It runs on the window's worker.
class HeldConversion {
public:
    TSandrelMainForm::TConversion Function() {
        return [this](const TConversionJob& job, const TViewValues& values) {
            std::unique_lock<std::mutex> guard(Lock);
            Started.push_back(job.Source);
            Values.push_back(values);
            const size_t index = Started.size();
            Changed.notify_all();
            // Bounded, so that a broken window cannot hold the test forever.
            Changed.wait_for(guard, std::chrono::seconds(30), [&] { return Released >= index; });
            return TConversionOutcome{};
        };
    }

    // Waits until count files have reached the conversion, the window's
    // thread held meanwhile.
    bool WaitForStarted(size_t count) {
        std::unique_lock<std::mutex> guard(Lock);
        return Changed.wait_for(guard, std::chrono::seconds(30), [&] { return Started.size() >= count; });
    }

    void ReleaseOne() {
        std::lock_guard<std::mutex> guard(Lock);
        ++Released;
        Changed.notify_all();
    }

    std::vector<UnicodeString> StartedSources() {
        std::lock_guard<std::mutex> guard(Lock);
        return Started;
    }

    std::vector<TViewValues> GivenValues() {
        std::lock_guard<std::mutex> guard(Lock);
        return Values;
    }

private:
    std::mutex Lock;
    std::condition_variable Changed;
    std::vector<UnicodeString> Started;
    std::vector<TViewValues> Values;
    size_t Released = 0;
};

class BatchRunTest : public MainFormFixture {
protected:
    void SetUp() override {
        MainFormFixture::SetUp();
        for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) WriteFile(Folder / name, MinimalPdf());
        SetLists(1, 3, 2);
        Form->SetConversion(Held.Function());
    }

    void TearDown() override {
        for (int i = 0; i < 10; ++i) Held.ReleaseOne();  // nothing stays held when a check failed
        MainFormFixture::TearDown();
    }

    // Whether an event posted to the window's thread now is handled by one
    // pass of its event loop.
    bool HandlesEvents() {
        bool handled = false;
        QTimer::singleShot(0, Form.get(), [&] { handled = true; });
        QCoreApplication::processEvents();
        return handled;
    }

    HeldConversion Held;
    TTempFolder Output;
};

TEST_F(BatchRunTest, TheWindowHandlesEventsWhileTheWorkerConvertsOneFileAfterTheOther) {
    Dialogs->FolderAnswer = PathText(Output.Path());
    TStringList paths = Paths({Folder / "a.pdf", Folder / "b.pdf"});
    ASSERT_TRUE(Form->ProcessFiles(&paths));
    ASSERT_TRUE(Held.WaitForStarted(1));

    EXPECT_TRUE(HandlesEvents()) << "the first file is held on the worker, the window's thread is free";
    EXPECT_EQ(Form->ProgressLabel->text(), "変換中 1 / 2\na.pdf");
    // No second batch meanwhile, and the lists keep the values it started with.
    EXPECT_TRUE(Form->IsBusy());
    EXPECT_FALSE(Form->CanAcceptFiles(&paths));
    EXPECT_FALSE(Form->ProcessDroppedFiles(&paths));
    EXPECT_FALSE(Form->ProcessFiles(&paths));
    EXPECT_EQ(Dialogs->FolderRequests.size(), 1u);
    for (QComboBox* list : {Form->PageModeCombo, Form->PageLayoutCombo, Form->ViewDirectionCombo})
        EXPECT_FALSE(list->isEnabled());
    Form->PageModeCombo->setCurrentIndex(2);

    Held.ReleaseOne();
    ASSERT_TRUE(RunEventsUntil([this] { return Held.StartedSources().size() == 2; }));
    EXPECT_TRUE(HandlesEvents());
    EXPECT_EQ(Form->ProgressLabel->text(), "変換中 2 / 2\nb.pdf");
    Held.ReleaseOne();
    WaitUntilIdle();

    EXPECT_EQ(Held.StartedSources(),
              (std::vector<UnicodeString>{PathText(Folder / "a.pdf"), PathText(Folder / "b.pdf")}));
    for (const TViewValues& values : Held.GivenValues()) {
        EXPECT_EQ(values.Mode, TViewPageMode::PageOutlines);
        EXPECT_EQ(values.Layout, TViewPageLayout::PageTwo);
        EXPECT_EQ(values.Direction, TViewDirection::RightToLeft);
    }
    EXPECT_TRUE(Form->ProgressLabel->text().isEmpty());
    EXPECT_TRUE(Form->PageModeCombo->isEnabled());
    EXPECT_TRUE(Form->CanAcceptFiles(&paths));
    EXPECT_EQ(Dialogs->Cursors, (std::vector<TCursor>{crHourGlass, crDefault, crHourGlass, crDefault}));
}

// The lists are disabled during a batch, which moves the focus on to the
// close button; the next Space must not close the window: the focus comes
// back where it was, or, for a window that had none yet (the command line's
// batch starts before the window is first activated), to where the window
// would have put it, its first list.
TEST_F(BatchRunTest, TheFocusComesBackToWhereItWasAfterABatch) {
    using TList = QComboBox* TSandrelMainForm::*;
    const struct {
        const char* Name;
        TList Focus;  // null: the window had no focus yet
        TList Expected;
    } cases[] = {
        {"the mode list", &TSandrelMainForm::PageModeCombo, &TSandrelMainForm::PageModeCombo},
        {"the layout list", &TSandrelMainForm::PageLayoutCombo, &TSandrelMainForm::PageLayoutCombo},
        {"the direction list", &TSandrelMainForm::ViewDirectionCombo, &TSandrelMainForm::ViewDirectionCombo},
        {"no focus yet", nullptr, &TSandrelMainForm::PageModeCombo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        NewForm();
        Form->SetConversion(Held.Function());
        Dialogs->SaveAnswer = PathText(Output / "a.pdf");
        Form->show();
        if (c.Focus) {
            Form->activateWindow();
            (Form.get()->*c.Focus)->setFocus();
            ASSERT_EQ(Form->focusWidget(), Form.get()->*c.Focus);
        }
        TStringList paths = Paths({Folder / "a.pdf"});
        // Counted before the start: the worker may reach the conversion
        // before ProcessFiles returns.
        const size_t started = Held.StartedSources().size();
        ASSERT_TRUE(Form->ProcessFiles(&paths));
        ASSERT_TRUE(Held.WaitForStarted(started + 1));
        Form->activateWindow();
        QCoreApplication::processEvents();
        EXPECT_NE(Form->focusWidget(), Form.get()->*c.Expected) << "a disabled list holds no focus";
        Held.ReleaseOne();
        WaitUntilIdle();
        EXPECT_EQ(Form->focusWidget(), Form.get()->*c.Expected);
    }
}

TEST_F(BatchRunTest, ClosingDuringABatchFinishesTheFileBeingSavedAndDropsTheRest) {
    Form->show();
    QCoreApplication::processEvents();  // the start after the showing
    Dialogs->FolderAnswer = PathText(Output.Path());
    TStringList paths = Paths({Folder / "a.pdf", Folder / "b.pdf", Folder / "c.pdf"});
    ASSERT_TRUE(Form->ProcessFiles(&paths));
    ASSERT_TRUE(Held.WaitForStarted(1));

    EXPECT_FALSE(Form->close()) << "the close waits for the file on the worker";
    EXPECT_TRUE(Form->isVisible());
    EXPECT_FALSE(Form->CloseButton->isEnabled());
    EXPECT_EQ(Form->ProgressLabel->text(), QString::fromUtf16(TSandrelMainForm::ClosingAfterSaveMessage));
    EXPECT_FALSE(std::filesystem::exists(SettingFile()));

    Held.ReleaseOne();
    WaitUntilIdle();
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(Held.StartedSources(), (std::vector<UnicodeString>{PathText(Folder / "a.pdf")}));
    EXPECT_TRUE(std::filesystem::exists(SettingFile())) << "the settings are saved as at any close";
    EXPECT_TRUE(Dialogs->Messages.empty());
}

TEST_F(BatchRunTest, ADropReturnsBeforeItsDialogsAndASecondDropWaitsForNothing) {
    Form->SetConversion(nullptr);  // the editor
    Dialogs->FolderAnswer = PathText(Output.Path());
    TStringList paths = Paths({Folder / "a.pdf", Folder / "b.pdf"});
    EXPECT_TRUE(Form->ProcessDroppedFiles(&paths));
    EXPECT_TRUE(Dialogs->FolderRequests.empty()) << "the picker opens from the event loop, after the drop";
    EXPECT_FALSE(Form->ProcessDroppedFiles(&paths)) << "a second drop is refused while the first waits";
    WaitUntilIdle();
    EXPECT_EQ(Dialogs->FolderRequests.size(), 1u);
    EXPECT_TRUE(IsConverted(Output / "a.pdf"));
    EXPECT_TRUE(IsConverted(Output / "b.pdf"));
}

// sandrel 2023/report.pdf 2024/report.pdf 2024/other.pdf, with out/ chosen
// and a report.pdf of the user's already there.
class SameNamedBatchTest : public MainFormFixture {
protected:
    void SetUp() override {
        MainFormFixture::SetUp();
        SetLists(1, 3, 2);
        for (const char* name : {"2023/report.pdf", "2024/report.pdf", "2024/other.pdf"})
            WriteFile(Folder / name, MinimalPdf() + "% " + name + "\n");
        WriteFile(Folder / "out/report.pdf", "the user's own report");
        Dialogs->FolderAnswer = PathText(Folder / "out");
    }

    TStringList Sources() {
        return Paths({Folder / "2023/report.pdf", Folder / "2024/report.pdf", Folder / "2024/other.pdf"});
    }
};

TEST_F(SameNamedBatchTest, TheExistingFileIsAskedForOnceAndTheSecondOfTheSameNameIsRefused) {
    TStringList paths = Sources();
    EXPECT_TRUE(RunBatch(paths));

    ASSERT_EQ(Dialogs->Questions.size(), 1u);
    EXPECT_EQ(TextLines(Dialogs->Questions[0]),
              (std::vector<UnicodeString>{u"保存先にある次のファイルを上書きしますが続行しますか?", u"",
                                          PathText(Folder / "out/report.pdf")}));
    ASSERT_EQ(Dialogs->Messages.size(), 1u);
    const UnicodeString& refusal = Dialogs->Messages[0];
    EXPECT_NE(refusal.Pos(PathText(Folder / "2024/report.pdf")), 0) << refusal;
    EXPECT_NE(refusal.Pos(PathText(Folder / "2023/report.pdf")), 0) << refusal;

    const std::string report = ReadFile(Folder / "out/report.pdf");
    EXPECT_NE(report.find("% 2023/report.pdf"), std::string::npos) << "the first of the name is converted";
    EXPECT_TRUE(IsConverted(Folder / "out/report.pdf"));
    EXPECT_EQ(ReadFile(Folder / "out/report.bak"), "the user's own report");
    EXPECT_TRUE(IsConverted(Folder / "out/other.pdf"));
    EXPECT_FALSE(std::filesystem::exists(Folder / "out/other.bak"));
}

TEST_F(SameNamedBatchTest, DecliningTheQuestionConvertsNothing) {
    Dialogs->ConfirmAnswer = false;
    TStringList paths = Sources();
    EXPECT_FALSE(RunBatch(paths));
    EXPECT_EQ(Dialogs->Questions.size(), 1u);
    EXPECT_TRUE(Dialogs->Messages.empty());
    EXPECT_EQ(ReadFile(Folder / "out/report.pdf"), "the user's own report");
    EXPECT_FALSE(std::filesystem::exists(Folder / "out/other.pdf"));
    EXPECT_FALSE(Form->IsBusy());
}

using FailureBoxTest = MainFormFixture;

TEST_F(FailureBoxTest, EachFailureBoxNamesItsFileAndTheReason) {
    SetLists(1, 3, 2);
    WriteFile(Folder / "in/a.pdf", MinimalPdf());
    WriteFile(Folder / "in/broken.pdf", "this is no PDF at all\n");
    std::filesystem::create_directories(Folder / "out/a.pdf/inside");  // the output is a folder
    Dialogs->FolderAnswer = PathText(Folder / "out");
    TStringList paths = Paths({Folder / "in/missing.pdf", Folder / "in/broken.pdf", Folder / "in/a.pdf"});
    testing::internal::CaptureStderr();
    EXPECT_TRUE(RunBatch(paths));
    testing::internal::GetCapturedStderr();

    struct Box {
        const char16_t* Headline;
        std::filesystem::path File;
        UnicodeString Reason;
        UnicodeString DetailStart;
    };
    const Box boxes[] = {
        {TSandrelMainForm::LoadFailedMessage, Folder / "in/missing.pdf",
         u"ファイルを開けないか、読み込めませんでした。", u""},
        {TSandrelMainForm::ApplyFailedMessage, Folder / "in/broken.pdf",
         u"PDFファイルではないか、ファイルの末尾が壊れています。", u"no startxref in the last 1024 bytes"},
        {TSandrelMainForm::SaveFailedMessage, Folder / "out/a.pdf", u"変換したファイルを書き込めませんでした。", u""},
    };
    ASSERT_EQ(Dialogs->Messages.size(), std::size(boxes));
    for (size_t i = 0; i < std::size(boxes); ++i) {
        const std::vector<UnicodeString> lines = TextLines(Dialogs->Messages[i]);
        ASSERT_EQ(lines.size(), 4u) << Dialogs->Messages[i];
        EXPECT_EQ(lines[0], boxes[i].Headline);
        EXPECT_EQ(lines[1], PathText(boxes[i].File));
        EXPECT_EQ(lines[2], boxes[i].Reason);
        EXPECT_FALSE(lines[3].IsEmpty()) << "the editor's detail";
        EXPECT_TRUE(StartsWith(lines[3], boxes[i].DetailStart)) << lines[3];
    }
}

TEST_F(FailureBoxTest, AFailedSaveIsAFailedConversion) {
    WriteFile(Folder / "a.pdf", MinimalPdf());
    Dialogs->SaveAnswer = PathText(Folder / "a.pdf");
    TStringList paths = Paths({Folder / "a.pdf"});
    EXPECT_TRUE(RunBatch(paths));  // the source of the next conversion is a.pdf
    EXPECT_TRUE(Dialogs->Messages.empty());

    const std::filesystem::path unwritable = Folder / "a.pdf" / "out.pdf";  // a file where the folder should be
    EXPECT_FALSE(Form->ConvertFile(PathText(unwritable)));
    ASSERT_EQ(Dialogs->Messages.size(), 1u);
    EXPECT_EQ(TextLines(Dialogs->Messages[0])[0], TSandrelMainForm::SaveFailedMessage);
    EXPECT_TRUE(Form->ConvertFile(PathText(Folder / "copy.pdf")));
    EXPECT_EQ(Dialogs->Messages.size(), 1u);
}

using CloseTest = MainFormFixture;

TEST_F(CloseTest, SettingsThatCannotBeSavedAreReportedAndTheWindowClosesAllTheSame) {
    std::filesystem::create_directories(SettingFile() / "in the way");  // a folder where the file should be
    Form->show();
    EXPECT_TRUE(Form->close());
    EXPECT_FALSE(Form->isVisible());
    const UnicodeString settingFile = GetSetting()->GetSettingFilePath();
    EXPECT_EQ(Dialogs->Messages, (std::vector<UnicodeString>{u"設定を保存できませんでした\n" + settingFile + u"\n" +
                                                             TSandrelSetting::NotKeptMessage}));
    std::filesystem::remove_all(SettingFile());
}

TEST_F(CloseTest, TheWindowHasTheProgramsIcon) {
    const QIcon icon = Form->windowIcon();
    ASSERT_FALSE(icon.isNull());
    const QImage image = icon.pixmap(64, 64).toImage();
    ASSERT_FALSE(image.isNull()) << "no image plugin draws the SVG";
    // The icon's blue square, from the installed image, not a theme's.
    EXPECT_EQ(image.pixelColor(32, 4).name(), "#2f5d8a");
}

}  // namespace
}  // namespace apptest
