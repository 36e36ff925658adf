// A batch planned before any file is touched, and the texts the window shows
// about it: which files are refused for a name taken, which existing files
// the one question lists, and how a failure reads.

#include <gtest/gtest.h>

#include <algorithm>

#include "AppTestSupport.h"
#include "app/ConversionBatch.h"
#include "app/ConversionMessages.h"
#include "platform/SysUtils.h"

namespace apptest {
namespace {

// One row of the table: the files created on disk, the sources in batch order, the chosen folder,
// the indices expected to be refused, the expected Replaced list in order, and the expected
// ReplacesOnlySources.
struct PlanCase {
    const char* Name;
    std::vector<std::string> Sources;  // relative to the test's folder
    std::string Folder;
    std::vector<std::string> Existing;
    std::vector<int> Refused;  // indices into Sources
    std::vector<std::string> Replaced;
    bool OnlySources;
};

TEST(BatchPlan, NamesTakenAndFilesReplacedAreKnownBeforeTheFirstFile) {
    // In the first row, 2024/report.pdf maps to out/report.pdf, which index 0 has already claimed,
    // so only index 1 is refused, while 2024/other.pdf goes through. In "one path twice" the
    // second copy is refused in the same way.
    const PlanCase cases[] = {
        {"same names from two folders: the second is refused",
         {"2023/report.pdf", "2024/report.pdf", "2024/other.pdf"},
         "out",
         {"2023/report.pdf", "2024/report.pdf", "2024/other.pdf"},
         {1},
         {},
         true},
        {"a file already in the chosen folder is listed",
         {"in/a.pdf", "in/b.pdf"},
         "out",
         {"in/a.pdf", "in/b.pdf", "out/b.pdf"},
         {},
         {"out/b.pdf"},
         false},
        {"files converted in place are their own sources",
         {"in/a.pdf", "in/b.pdf"},
         "in",
         {"in/a.pdf", "in/b.pdf"},
         {},
         {"in/a.pdf", "in/b.pdf"},
         true},
        {"a later file's own folder counts as well as the first one's",
         {"a/first.pdf", "b/second.pdf"},
         "b",
         {"a/first.pdf", "b/second.pdf"},
         {},
         {"b/second.pdf"},
         true},
        {"a source of the batch taken over by an earlier one's output",
         {"in/x.pdf", "out/x.pdf"},
         "out",
         {"in/x.pdf", "out/x.pdf"},
         {1},
         {"out/x.pdf"},
         false},
        {"one path twice", {"in/a.pdf", "in/a.pdf"}, "out", {"in/a.pdf"}, {1}, {}, true},
        {"a missing source in place replaces nothing",
         {"in/gone.pdf", "in/a.pdf"},
         "in",
         {"in/a.pdf"},
         {},
         {"in/a.pdf"},
         true},
    };
    for (const PlanCase& c : cases) {
        TTempFolder root;
        // The files are created for real because the plan depends on what exists: in the last row
        // in/gone.pdf is never written, and it is missing from Replaced although it is converted
        // in place.
        for (const std::string& name : c.Existing) WriteFile(root / name, MinimalPdf());
        TStringList sources;
        for (const std::string& name : c.Sources) sources.Add(PathText(root / name));

        // Only the plan is built here; nothing is converted, and the test only inspects the
        // returned batch.
        const TConversionBatch batch = PlanBatch(sources, PathText(root / c.Folder));

        ASSERT_EQ(batch.Jobs.size(), c.Sources.size()) << c.Name;
        std::vector<int> refused;
        for (size_t i = 0; i < batch.Jobs.size(); ++i) {
            const TConversionJob& job = batch.Jobs[i];
            EXPECT_EQ(job.Source, sources[static_cast<int>(i)]) << c.Name;
            // Every job, refused or not, gets the chosen folder plus its source's file name, e.g.
            // root/out/report.pdf for 2024/report.pdf.
            EXPECT_EQ(job.Output, PathText(root / c.Folder / std::filesystem::path(c.Sources[i]).filename())) << c.Name;
            if (job.IsRefused()) {
                refused.push_back(static_cast<int>(i));
                // The refused file names the earlier source that takes its name.
                const auto taker = std::find_if(batch.Jobs.begin(), batch.Jobs.end(), [&](const TConversionJob& other) {
                    return other.Output == job.Output;
                });
                EXPECT_EQ(job.NameTakenBy, taker->Source) << c.Name;
            }
        }
        EXPECT_EQ(refused, c.Refused) << c.Name;
        std::vector<UnicodeString> replaced;
        for (const std::string& name : c.Replaced) replaced.push_back(PathText(root / name));
        EXPECT_EQ(batch.Replaced, replaced) << c.Name;
        // Expected true when nothing is replaced or when files are written over their own sources.
        // In the fifth row it is false, because out/x.pdf is replaced by in/x.pdf's output even
        // though it is also a source.
        EXPECT_EQ(batch.ReplacesOnlySources, c.OnlySources) << c.Name;
    }
}

TEST(BatchPlan, TheQuestionListsTheFilesUnderItsFirstLine) {
    TConversionBatch inPlace;
    inPlace.Replaced = {u"/in/a.pdf", u"/in/b.pdf"};
    // Expected form: the given text, a blank line, then each replaced path on its own line.
    EXPECT_EQ(ReplaceQuestion(inPlace, u"same folder?"), u"same folder?\n\n/in/a.pdf\n/in/b.pdf");

    TConversionBatch others;
    others.ReplacesOnlySources = false;
    // Three more files than ListedFiles. The checks below expect /out/10.pdf to be listed and
    // /out/11.pdf not, with the three left out counted in a closing line.
    for (int i = 1; i <= ListedFiles + 3; ++i) others.Replaced.push_back(u"/out/" + IntToStr(i) + u".pdf");
    const UnicodeString question = ReplaceQuestion(others, u"same folder?");
    // When files other than sources are replaced, the first line is a fixed sentence in place of
    // the text passed in.
    EXPECT_EQ(question.SubString(1, question.Pos(u'\n') - 1), u"保存先にある次のファイルを上書きしますが続行しますか?");
    EXPECT_NE(question.Pos(u"\n/out/10.pdf\n"), 0) << question;
    EXPECT_EQ(question.Pos(u"/out/11.pdf"), 0) << question;
    EXPECT_NE(question.Pos(u"ほか 3 件"), 0) << question;
}

TEST(BatchPlan, ARefusedFileNamesBothSourcesAndTheOutput) {
    const TConversionJob job{u"/2024/report.pdf", u"/out/report.pdf", u"/2023/report.pdf"};
    // Expected as four lines: the fixed headline, the source that was not converted, the source
    // already saving under that name, and the shared output path.
    EXPECT_EQ(SameNameText(job),
              u"同じ名前のファイルは同じフォルダーに保存できません\n"
              u"変換しなかったファイル: /2024/report.pdf\n"
              u"同じ名前で保存するファイル: /2023/report.pdf\n"
              u"保存先: /out/report.pdf");
}

// One language per box: the reason is a Japanese sentence for the kind, and
// the editor's detail (in its own words) stands on a line of its own.
TEST(ConversionMessages, AFailureReadsHeadlineFileReasonAndDetail) {
    struct Case {
        const char* Name;
        TPdfRefusal Refusal;
        UnicodeString Reason;
    };
    const Case cases[] = {
        {"no startxref",
         {TPdfRefusalKind::NoStartXref, "no startxref in the last 1024 bytes"},
         u"PDFファイルではないか、ファイルの末尾が壊れています。"},
        {"signed",
         {TPdfRefusalKind::Signed, "the form's /SigFlags 3 mark the file as signed"},
         u"電子署名されたファイルのため、変更すると署名が無効になります。"},
        {"changed meanwhile",
         {TPdfRefusalKind::Changed, ""},
         u"ファイルを読み込んだ後に、ほかのプログラムがファイルを変更しました。"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RefusalReason(c.Refusal), c.Reason) << c.Name;
        // The detail line is added only when the refusal carries text; the Changed case has none,
        // so its box ends with the reason.
        const UnicodeString detail = c.Refusal.Text.empty() ? u"" : u"\n" + UnicodeString::FromUtf8(c.Refusal.Text);
        EXPECT_EQ(FailureText(u"PDFの変換に失敗しました", u"/in/a.pdf", c.Refusal),
                  u"PDFの変換に失敗しました\n/in/a.pdf\n" + c.Reason + detail)
            << c.Name;
    }
    // A default refusal adds neither a reason nor a detail, only the headline and the file.
    EXPECT_EQ(FailureText(u"headline", u"/in/a.pdf", {}), u"headline\n/in/a.pdf");
    // Every kind reads as a Japanese sentence of its own: no English word
    // (a lower-case ASCII letter) in it.
    for (int kind = 1; kind <= static_cast<int>(TPdfRefusalKind::Unwritable); ++kind) {
        // str() gives a std::u16string, which is what makes ends_with and the character count
        // below possible.
        const std::u16string reason = RefusalReason({static_cast<TPdfRefusalKind>(kind), "detail"}).str();
        EXPECT_TRUE(reason.ends_with(u"。")) << kind;
        EXPECT_EQ(std::count_if(reason.begin(), reason.end(), [](char16_t ch) { return ch >= u'a' && ch <= u'z'; }), 0)
            << kind;
    }
}

TEST(ConversionMessages, NamesAreShownWithAReplacementForWhatNoCharacterStandsFor) {
    struct Case {
        const char* Name;
        std::u16string Text, Shown;
    };
    const Case cases[] = {
        {"plain", u"/in/ファイル 1.pdf", u"/in/ファイル 1.pdf"},
        {"an escaped undecodable byte", u"/in/caf\xDCE9.pdf", u"/in/caf\xFFFD.pdf"},
        {"a pair outside the basic plane stays", u"/in/\xD83D\xDCC4.pdf", u"/in/\xD83D\xDCC4.pdf"},
        {"a lone high surrogate", u"/in/\xD83D.pdf", u"/in/\xFFFD.pdf"},
        {"a line break in a name", u"/in/a\nb.pdf",
         u"/in/a\xFFFD"
         u"b.pdf"},
    };
    for (const Case& c : cases) EXPECT_EQ(DisplayText(c.Text), UnicodeString(c.Shown)) << c.Name;
}

}  // namespace
}  // namespace apptest
