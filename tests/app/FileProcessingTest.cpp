// Converting files named on the command line or dropped on the window: the
// dialogs asked, the files written, the messages shown.

#include <gtest/gtest.h>

#include "MainFormFixture.h"
#include "platform/Exceptions.h"

namespace apptest {
namespace {

// A file counts as converted only when its bytes hold all three of /UseOutlines, /TwoPageLeft and
// /R2L; this is a plain substring search, so a file missing any one of them counts as unconverted.
bool IsConverted(const std::filesystem::path& path) {
    const std::string pdf = ReadFile(path);
    return pdf.find("/UseOutlines") != std::string::npos && pdf.find("/TwoPageLeft") != std::string::npos &&
           pdf.find("/R2L") != std::string::npos;
}

// The path is taken by value, so replace_extension changes only the copy: "a.pdf" gives "a.bak",
// the name the original is expected to be kept under.
std::filesystem::path Backup(std::filesystem::path path) { return path.replace_extension(".bak"); }

class FileProcessingTest : public MainFormFixture {
protected:
    // The base setup runs first (fresh settings, empty command line, new window, temporary
    // folder), then three identical minimal PDFs are written; tests compare files against Pdf to
    // show they were left untouched.
    void SetUp() override {
        MainFormFixture::SetUp();
        Pdf = MinimalPdf();
        for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) WriteFile(Folder / name, Pdf);
    }

    // Page with outlines, two pages odd left ("見開き", position 3), right to left.
    void ChooseValues() { SetLists(1, 3, 2); }

    // The stored codes and the arguments are set before RunFormShow, which takes up both;
    // WaitUntilIdle then runs events until the batch the arguments started has ended.
    void StartWithCommandLine(std::vector<UnicodeString> arguments) {
        GetSetting()->PageMode = TViewPageMode(1);
        GetSetting()->PageLayout = TViewPageLayout(2);
        GetSetting()->Direction = TViewDirection(2);
        SetCommandLineArguments(std::move(arguments));
        Form->RunFormShow();
        WaitUntilIdle();
    }

    std::string Pdf;
};

// A SaveAnswer equal to the source means converting in place: the request splits it into a bare
// name and a folder ending in "/", the cursor goes to hourglass and back exactly once, and no
// message is shown.
TEST_F(FileProcessingTest, OnePdfOnTheCommandLineIsProposedInPlaceAndConvertedWithABackup) {
    const UnicodeString source = PathText(Folder / "a.pdf");
    Dialogs->SaveAnswer = source;
    StartWithCommandLine({source});

    ASSERT_EQ(Dialogs->SaveRequests.size(), 1u);
    const auto& request = Dialogs->SaveRequests[0];
    EXPECT_EQ(request.FileName, u"a.pdf");
    EXPECT_EQ(request.InitialDir, PathText(Folder.Path()) + u"/");
    EXPECT_EQ(request.DefaultExt, u".pdf");
    EXPECT_EQ(request.Filter, u"PDFファイル(*.pdf)|*.pdf");
    EXPECT_TRUE(request.OverwritePrompt);
    EXPECT_TRUE(IsConverted(Folder / "a.pdf"));
    EXPECT_EQ(ReadFile(Backup(Folder / "a.pdf")), Pdf);
    EXPECT_EQ(Dialogs->Cursors, (std::vector<TCursor>{crHourGlass, crDefault}));
    EXPECT_TRUE(Dialogs->Messages.empty());
    // Layout code 2 reaches the list as index 3, the fourth item "見開き", the same item ChooseValues
    // picks by index.
    EXPECT_EQ(Form->PageLayoutCombo->currentIndex(), 3);
}

// No SaveAnswer is given, which this test takes as a cancelled save dialog: the dialog is still
// asked once, but the file stays byte for byte and no backup appears.
TEST_F(FileProcessingTest, CancellingTheSaveDialogConvertsNothingAndSaysNothing) {
    StartWithCommandLine({PathText(Folder / "a.pdf")});
    EXPECT_EQ(Dialogs->SaveRequests.size(), 1u);
    EXPECT_EQ(ReadFile(Folder / "a.pdf"), Pdf);
    EXPECT_FALSE(std::filesystem::exists(Backup(Folder / "a.pdf")));
    EXPECT_TRUE(Dialogs->Messages.empty());
}

// Only the letters after the last dot count, in any case; whether the file exists is not checked
// ("missing.Pdf" passes), one non-PDF rejects the whole list, a bare "pdf" has no extension, and
// an empty list is refused.
TEST_F(FileProcessingTest, OnlyTheExtensionDecidesInAnyLetterCase) {
    TStringList capitals = Paths({Folder / "A.PDF"});
    EXPECT_TRUE(Form->CanAcceptFiles(&capitals));
    TStringList missing = Paths({Folder / "missing.Pdf", Folder / "a.pdf"});
    EXPECT_TRUE(Form->CanAcceptFiles(&missing));
    TStringList text = Paths({Folder / "a.pdf", Folder / "notes.txt"});
    EXPECT_FALSE(Form->CanAcceptFiles(&text));
    TStringList noExtension = Paths({Folder / "pdf"});
    EXPECT_FALSE(Form->CanAcceptFiles(&noExtension));
    TStringList empty;
    EXPECT_FALSE(Form->CanAcceptFiles(&empty));
}

// One non-PDF among the arguments stops everything: no dialog of either kind is asked and only
// CommandLineMessage is shown.
TEST_F(FileProcessingTest, ANonPdfPathOnTheCommandLineConvertsNothingAndSaysSo) {
    WriteFile(Folder / "notes.txt", "text");
    StartWithCommandLine({PathText(Folder / "a.pdf"), PathText(Folder / "notes.txt")});
    EXPECT_TRUE(Dialogs->SaveRequests.empty());
    EXPECT_TRUE(Dialogs->FolderRequests.empty());
    EXPECT_EQ(Dialogs->Messages, (std::vector<UnicodeString>{TSandrelMainForm::CommandLineMessage}));
    EXPECT_EQ(ReadFile(Folder / "a.pdf"), Pdf);
}

// The current folder is restored before any assertion, so a failing check cannot leave later tests
// running inside the temporary folder; the relative name comes back in the request as an absolute
// folder plus the name.
TEST_F(FileProcessingTest, ARelativeCommandLinePathIsTakenInTheCurrentFolder) {
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(Folder.Path());
    StartWithCommandLine({u"a.pdf"});
    std::filesystem::current_path(previous);
    ASSERT_EQ(Dialogs->SaveRequests.size(), 1u);
    EXPECT_EQ(Dialogs->SaveRequests[0].InitialDir, PathText(Folder.Path()) + u"/");
    EXPECT_EQ(Dialogs->SaveRequests[0].FileName, u"a.pdf");
}

// The save dialog is answered, so the failure shows up only when the missing file is loaded; only
// the first line of the message is compared.
TEST_F(FileProcessingTest, AMissingPdfOnTheCommandLineFailsAtLoading) {
    const UnicodeString missing = PathText(Folder / "missing.pdf");
    Dialogs->SaveAnswer = missing;
    StartWithCommandLine({missing});
    ASSERT_EQ(Dialogs->Messages.size(), 1u);
    EXPECT_EQ(TextLines(Dialogs->Messages[0])[0], TSandrelMainForm::LoadFailedMessage);
}

// The picker starts at the files' own folder with a trailing "/", and its answer without one is
// still taken as that same folder, so overwriting is asked about: question, blank line, then each
// path on its own line. Declining leaves both files unchanged and shows CommandLineMessage.
TEST_F(FileProcessingTest, SeveralFilesIntoTheirOwnFolderAskFirstAndCancelConvertsNothing) {
    Dialogs->FolderAnswer = PathText(Folder.Path());  // the picker's path has no trailing delimiter
    Dialogs->ConfirmAnswer = false;
    StartWithCommandLine({PathText(Folder / "a.pdf"), PathText(Folder / "b.pdf")});

    ASSERT_EQ(Dialogs->FolderRequests.size(), 1u);
    const auto& request = Dialogs->FolderRequests[0];
    EXPECT_EQ(request.Start, PathText(Folder.Path()) + u"/");
    EXPECT_EQ(request.Title, u"保存フォルダーの指定");
    EXPECT_EQ(request.FolderLabel, u"保存フォルダー");
    EXPECT_EQ(request.OkLabel, u"選択");
    ASSERT_EQ(Dialogs->Questions.size(), 1u);
    EXPECT_EQ(TextLines(Dialogs->Questions[0]),
              (std::vector<UnicodeString>{TSandrelMainForm::OverwriteQuestion, u"", PathText(Folder / "a.pdf"),
                                          PathText(Folder / "b.pdf")}));
    EXPECT_EQ(Dialogs->Messages, (std::vector<UnicodeString>{TSandrelMainForm::CommandLineMessage}));
    EXPECT_EQ(ReadFile(Folder / "a.pdf"), Pdf);
    EXPECT_EQ(ReadFile(Folder / "b.pdf"), Pdf);
}

// ConfirmAnswer keeps its default here, taken as OK, so both files are converted in place and each
// keeps a backup of its original bytes.
TEST_F(FileProcessingTest, SeveralFilesIntoTheirOwnFolderWithOkAreConvertedInPlace) {
    ChooseValues();
    Dialogs->FolderAnswer = PathText(Folder.Path());
    TStringList paths = Paths({Folder / "a.pdf", Folder / "b.pdf"});
    EXPECT_TRUE(RunBatch(paths));
    EXPECT_EQ(Dialogs->Questions.size(), 1u);
    for (const char* name : {"a.pdf", "b.pdf"}) {
        EXPECT_TRUE(IsConverted(Folder / name)) << name;
        EXPECT_EQ(ReadFile(Backup(Folder / name)), Pdf) << name;
    }
}

// A folder other than the sources' needs no question; outputs keep the source names and the
// originals stay as they were. The cursor pair comes once per file, so two files give hourglass
// and default twice.
TEST_F(FileProcessingTest, SeveralFilesIntoAnotherFolderKeepTheirNamesWithoutAQuestion) {
    ChooseValues();
    TTempFolder output;
    Dialogs->FolderAnswer = PathText(output.Path());
    TStringList paths = Paths({Folder / "a.pdf", Folder / "b.pdf"});
    EXPECT_TRUE(RunBatch(paths));
    EXPECT_TRUE(Dialogs->Questions.empty());
    EXPECT_TRUE(IsConverted(output / "a.pdf"));
    EXPECT_TRUE(IsConverted(output / "b.pdf"));
    EXPECT_EQ(ReadFile(Folder / "a.pdf"), Pdf);
    EXPECT_EQ(Dialogs->Cursors, (std::vector<TCursor>{crHourGlass, crDefault, crHourGlass, crDefault}));
}

// Without a FolderAnswer the picker is cancelled, and ProcessFiles returns false with nothing
// asked or shown.
TEST_F(FileProcessingTest, ACancelledPickerReportsFailure) {
    TStringList paths = Paths({Folder / "a.pdf", Folder / "b.pdf"});
    EXPECT_FALSE(Form->ProcessFiles(&paths));
    EXPECT_TRUE(Dialogs->Questions.empty());
    EXPECT_TRUE(Dialogs->Messages.empty());
}

// Three of the five files fail, in order missing, broken, signed, giving one message each, while
// a.pdf and c.pdf around them are still converted.
TEST_F(FileProcessingTest, AFailedFileInTheMiddleIsReportedAndTheOthersAreConverted) {
    ChooseValues();
    WriteFile(Folder / "broken.pdf", "this is no PDF at all\n");
    // Found signed by the pass that writes the converted file: refused as
    // the file itself, like the edit's refusals, under its own name.
    WriteFile(Folder / "signed.pdf", Pdf + "%/ByteRange\n");
    TTempFolder output;
    Dialogs->FolderAnswer = PathText(output.Path());
    TStringList paths = Paths(
        {Folder / "a.pdf", Folder / "missing.pdf", Folder / "broken.pdf", Folder / "signed.pdf", Folder / "c.pdf"});
    // Standard error is captured only around the batch, so the reason lines matched below come
    // from this run alone.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(RunBatch(paths));
    const std::string reasons = testing::internal::GetCapturedStderr();
    ASSERT_EQ(Dialogs->Messages.size(), 3u);
    EXPECT_EQ(TextLines(Dialogs->Messages[0])[0], TSandrelMainForm::LoadFailedMessage);
    EXPECT_EQ(TextLines(Dialogs->Messages[1])[0], TSandrelMainForm::ApplyFailedMessage);
    EXPECT_EQ(TextLines(Dialogs->Messages[2])[0], TSandrelMainForm::ApplyFailedMessage);
    EXPECT_EQ(TextLines(Dialogs->Messages[2])[1], PathText(Folder / "signed.pdf"));
    EXPECT_NE(reasons.find("sandrel: " + (Folder / "signed.pdf").string() + ": Signed: "), std::string::npos)
        << reasons;
    // A file refused as signed leaves no output file behind.
    EXPECT_FALSE(std::filesystem::exists(output / "signed.pdf"));
    // Each failed file is named on standard error with the kind and text of
    // the editor's reason.
    EXPECT_NE(reasons.find("sandrel: " + (Folder / "missing.pdf").string() + ": Unreadable: "), std::string::npos)
        << reasons;
    // For the broken file the whole reason line is checked, kind, text and closing newline
    // included.
    EXPECT_NE(reasons.find("sandrel: " + (Folder / "broken.pdf").string() +
                           ": NoStartXref: no startxref in the last 1024 bytes\n"),
              std::string::npos)
        << reasons;
    EXPECT_TRUE(IsConverted(output / "a.pdf"));
    EXPECT_TRUE(IsConverted(output / "c.pdf"));
    EXPECT_FALSE(std::filesystem::exists(output / "missing.pdf"));
    EXPECT_FALSE(std::filesystem::exists(output / "broken.pdf"));
}

// The answer puts the output inside b.pdf, which is a file, so the write fails; RunBatch still
// returns true because the batch did start, and the source is left unchanged.
TEST_F(FileProcessingTest, AFailedSaveIsReported) {
    Dialogs->SaveAnswer = PathText(Folder / "b.pdf" / "out.pdf");  // a file where the folder should be
    TStringList paths = Paths({Folder / "a.pdf"});
    EXPECT_TRUE(RunBatch(paths));
    ASSERT_EQ(Dialogs->Messages.size(), 1u);
    EXPECT_EQ(TextLines(Dialogs->Messages[0])[0], TSandrelMainForm::SaveFailedMessage);
    EXPECT_EQ(ReadFile(Folder / "a.pdf"), Pdf);
}

// The message for missing.pdf throws. The exception is shown once and the cursor is reset to
// default; a.pdf, converted earlier, stays converted, and c.pdf after it is never reached.
// ProcessDroppedFiles returns before the batch ends, hence WaitUntilIdle.
TEST_F(FileProcessingTest, AnExceptionOnTheDropRoadIsShownAndEndsThatDrop) {
    ChooseValues();
    TTempFolder output;
    Dialogs->FolderAnswer = PathText(output.Path());
    Dialogs->OnMessage = [](const UnicodeString&) { throw Exception(u"out of memory"); };
    TStringList paths = Paths({Folder / "a.pdf", Folder / "missing.pdf", Folder / "c.pdf"});

    EXPECT_TRUE(Form->ProcessDroppedFiles(&paths));
    WaitUntilIdle();
    EXPECT_EQ(Dialogs->Exceptions, (std::vector<UnicodeString>{u"out of memory"}));
    EXPECT_EQ(Dialogs->Cursors.back(), crDefault);
    EXPECT_TRUE(IsConverted(output / "a.pdf"));
    EXPECT_FALSE(std::filesystem::exists(output / "c.pdf"));
}

// An empty folder gives the source path unchanged; otherwise the folder gets "/" and the file
// name, and the root "/" is not doubled into "//".
TEST_F(FileProcessingTest, TheOutputPathIsTheSourceOrItsNameInTheFolder) {
    EXPECT_EQ(Form->MakeOutputPath(u"/data/in/a.pdf", UnicodeString()), u"/data/in/a.pdf");
    EXPECT_EQ(Form->MakeOutputPath(u"/data/in/a.pdf", u"/out"), u"/out/a.pdf");
    EXPECT_EQ(Form->MakeOutputPath(u"/data/in/a.pdf", u"/"), u"/a.pdf");
}

}  // namespace
}  // namespace apptest
