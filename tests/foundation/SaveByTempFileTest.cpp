/*
 * Tests TSaveByTempFile's save cycle. Prepare chooses the target and a temporary file, the caller
 * writes to TempFile, and then Commit switches that file into place, keeping the old target as a
 * .bak backup when asked, or Abort discards it. Each test gets its own folder under the system
 * temp directory, named after the process id and the test, and emptied in both SetUp and TearDown.
 * TFaultySystemCalls makes chosen calls fail with a given errno, so the unnamed and named
 * temporary-file paths and out-of-space failures can both be run. Most tests end by reading target
 * and backup and counting entries, which shows no stray file is left.
 */
#include "foundation/ProgrammingError.h"
#include "foundation/SaveByTempFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/SysUtils.h"
#include "tests/platform/FaultySystemCalls.h"

namespace fs = std::filesystem;
using orvik::TSaveByTempFile;

namespace {

class SaveByTempFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep concurrent runs and separate tests out of each other's
        // folder, and remove_all clears anything an earlier crashed run left behind.
        dir_ = fs::temp_directory_path() / ("sandrel-save-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    UnicodeString Path(const std::string& name) const { return UnicodeString::FromUtf8((dir_ / name).string()); }
    void Write(const std::string& name, const std::string& content) const {
        std::ofstream(dir_ / name, std::ios::binary) << content;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Counts only the direct entries of dir_, not those in subfolders, so a leftover temporary or
    // aside file beside the target raises the count.
    int CountFiles() const { return static_cast<int>(std::distance(fs::directory_iterator(dir_), {})); }
    // A prepared save whose temporary file holds content.
    static void PrepareWith(TSaveByTempFile& save, const UnicodeString& target, const std::string& content) {
        // A fatal assertion in a helper returns only from the helper, so a failed Prepare still
        // lets the calling test run on and fail later.
        ASSERT_TRUE(save.Prepare(target, false));
        std::ofstream(save.TempFile.ToUtf8(), std::ios::binary) << content;
    }

    fs::path dir_;
};

// Where the file system has unnamed files, the temporary file has no name
// until the switch; elsewhere it is named after its target and the prefix's
// first three characters. Either way it is made in the target's folder,
// which Prepare makes when it is missing.
TEST_F(SaveByTempFileTest, PrepareCreatesTheTemporaryFileInTheTargetFolder) {
    // The same checks run once with unnamed temporary files and once with the named fallback.
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        // Removing "new" each round makes Prepare create both folder levels again.
        fs::remove_all(dir_ / "new");
        TFaultySystemCalls faults;
        // Failing OpenTemporary with EOPNOTSUPP drives Prepare to the named temporary file.
        if (!unnamed) faults.FailAlways("OpenTemporary", EOPNOTSUPP);
        TSaveByTempFile save(u"ABCZZZ");
        ASSERT_TRUE(save.Prepare(Path("new/sub/report.pdf"), false));
        EXPECT_EQ(save.TargetFile, Path("new/sub/report.pdf"));
        const std::vector<fs::path> entries(fs::directory_iterator(dir_ / "new/sub"), {});
        if (unnamed) {
            // SubString is 1-based, so (1, 14) is exactly the 14 characters of "/proc/self/fd/",
            // and nothing is visible in the folder yet.
            EXPECT_EQ(save.TempFile.SubString(1, 14), u"/proc/self/fd/");
            EXPECT_TRUE(entries.empty());
        } else {
            EXPECT_EQ(ExtractFilePath(save.TempFile), Path("new/sub/"));
            const UnicodeString name = ExtractFileName(save.TempFile);
            // ".report.pdf." is 12 characters, plus "ABC" from the prefix gives the 15 checked
            // here, and six random characters bring the length to 21.
            EXPECT_EQ(name.SubString(1, 15), u".report.pdf.ABC");
            EXPECT_EQ(name.Length(), 21) << "only the first three characters of the prefix, then six random ones";
            EXPECT_EQ(entries.size(), 1u);
        }
        std::ofstream(save.TempFile.ToUtf8(), std::ios::binary) << "new";
        EXPECT_TRUE(save.Commit(true));
        EXPECT_EQ(Read("new/sub/report.pdf"), "new");
        // After the switch only the target is left in the folder, in both modes.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "new/sub"), {}), 1);
    }
    EXPECT_EQ(TSaveByTempFile().Prefix, u"OV~");
}

// A name with no folder resolves against the working directory, which the test points at dir_ and
// restores before the checks, so a failing EXPECT still leaves it restored.
TEST_F(SaveByTempFileTest, BareFileNameUsesCurrentFolder) {
    const auto previous = fs::current_path();
    fs::current_path(dir_);
    TSaveByTempFile save;
    EXPECT_TRUE(save.Prepare(u"bare.txt", false));
    std::ofstream(save.TempFile.ToUtf8()) << "x";
    EXPECT_TRUE(save.Commit(true));
    fs::current_path(previous);
    EXPECT_EQ(Read("bare.txt"), "x");
    EXPECT_EQ(CountFiles(), 1);
}

// With no old target there is nothing to back up, so even Commit(true) leaves just the one file.
TEST_F(SaveByTempFileTest, CommitWithoutTargetOnlyRenames) {
    TSaveByTempFile save;
    PrepareWith(save, Path("report.pdf"), "new");
    EXPECT_TRUE(save.Commit(true));
    EXPECT_EQ(Read("report.pdf"), "new");
    EXPECT_EQ(CountFiles(), 1);
}

// The backup name replaces the last extension with .bak, or appends .bak when there is none, and
// an existing backup is overwritten, so only one old generation survives.
TEST_F(SaveByTempFileTest, CommitKeepsOneBackupGeneration) {
    struct Case {
        std::string target, backup;
    };
    for (const Case& c : {Case{"report.pdf", "report.bak"}, Case{"README", "README.bak"}}) {
        Write(c.target, "old");
        Write(c.backup, "older");
        TSaveByTempFile save;
        PrepareWith(save, Path(c.target), "new");
        EXPECT_TRUE(save.Commit(true));
        EXPECT_EQ(Read(c.target), "new");
        EXPECT_EQ(Read(c.backup), "old");
    }
    // Both cases together leave report.pdf, report.bak, README and README.bak, which makes four.
    EXPECT_EQ(CountFiles(), 4) << "no temporary or aside file left";
    // a.txt and a.pdf map to the same a.bak, so the second commit overwrites the first target's
    // backup with "pdf".
    Write("a.txt", "text");
    TSaveByTempFile save;
    PrepareWith(save, Path("a.txt"), "new text");
    EXPECT_TRUE(save.Commit(true));
    Write("a.pdf", "pdf");
    TSaveByTempFile second;
    PrepareWith(second, Path("a.pdf"), "new pdf");
    EXPECT_TRUE(second.Commit(true));
    EXPECT_EQ(Read("a.bak"), "pdf") << "two targets share one backup";
}

// Commit(false) replaces the target without making report.bak, so one file remains.
TEST_F(SaveByTempFileTest, CommitWithoutBackupReplacesTarget) {
    Write("report.pdf", "old");
    TSaveByTempFile save;
    PrepareWith(save, Path("report.pdf"), "new");
    EXPECT_TRUE(save.Commit(false));
    EXPECT_EQ(Read("report.pdf"), "new");
    EXPECT_EQ(CountFiles(), 1);
}

// The backup name is taken by a folder, so the old target cannot move: the
// commit fails and neither the old target nor the new content is lost. A
// named temporary file that vanished fails the commit too.
TEST_F(SaveByTempFileTest, FailedCommitReportsFalseAndDeletesNothing) {
    Write("report.pdf", "old");
    // A non-empty folder sits on the backup name, so the old target cannot be moved aside and
    // Commit reports Unwritable.
    fs::create_directories(dir_ / "report.bak" / "inside");
    TSaveByTempFile save;
    PrepareWith(save, Path("report.pdf"), "new");
    EXPECT_FALSE(save.Commit(true));
    EXPECT_EQ(save.GetFailure(), orvik::TSaveFailure::Unwritable);
    EXPECT_EQ(Read("report.pdf"), "old");
    EXPECT_TRUE(FileExists(save.TempFile));
    std::ifstream temp(save.TempFile.ToUtf8());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(temp), {}), "new");
    // Abort runs only after the temporary file's content has been checked, then cleans it up.
    save.Abort();

    // The named fallback is forced here because only a named temporary file can be deleted behind
    // the save's back.
    TFaultySystemCalls faults;
    faults.FailAlways("OpenTemporary", EOPNOTSUPP);
    TSaveByTempFile vanished;
    PrepareWith(vanished, Path("report.pdf"), "new");
    DeleteFile(vanished.TempFile);
    EXPECT_FALSE(vanished.Commit(false));
    EXPECT_EQ(Read("report.pdf"), "old");
}

// The folders that Prepare made for the target go again when the save is
// aborted or fails: only those, and only while they are empty.
TEST_F(SaveByTempFileTest, AFailedSaveRemovesTheFoldersItMade) {
    // Each case runs a save that must fail, then the recursive listing must equal existing plus
    // left.
    struct Case {
        const char* name;
        std::string existing;  // a folder there before
        std::string target;
        std::function<bool(const UnicodeString&)> save;
        std::string left;  // a file put into a made folder meanwhile
    };
    // Returns false whatever happens, so the check below holds whether or not Prepare succeeded.
    const auto aborted = [](const UnicodeString& target) {
        TSaveByTempFile save;
        if (save.Prepare(target, false)) save.Abort();
        return false;
    };
    // Every Write fails with ENOSPC while faults is in scope, so SaveStream has to fail and clean
    // up before the lambda returns.
    const auto outOfSpace = [](const UnicodeString& target) {
        TFaultySystemCalls faults;
        faults.FailAlways("Write", ENOSPC);
        TMemoryStream stream;
        stream.Write("new", 3);
        return TSaveByTempFile::SaveStream(target, &stream);
    };
    const Case cases[] = {
        {"aborted", "", "new/deeper/x.txt", aborted, ""},
        {"out of space", "", "new/deeper/x.txt", outOfSpace, ""},
        {"below a folder that was there", "old", "old/new/x.txt", outOfSpace, ""},
        {"a made folder that took another file", "", "new/deeper/x.txt",
         [&](const UnicodeString& target) {
             TSaveByTempFile save;
             EXPECT_TRUE(save.Prepare(target, false));
             Write("new/other.txt", "someone else's");
             save.Abort();
             return false;
         },
         "new/other.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, so entries from an earlier case cannot hide a
        // leftover.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        if (!c.existing.empty()) fs::create_directories(dir_ / c.existing);
        EXPECT_FALSE(c.save(Path(c.target)));
        std::vector<std::string> left;
        for (const auto& entry : fs::recursive_directory_iterator(dir_))
            left.push_back(entry.path().lexically_relative(dir_).string());
        std::vector<std::string> expected;
        if (!c.existing.empty()) expected.push_back(c.existing);
        // Sorted, the expected entries are "new" then "new/other.txt"; in the case below "old",
        // only "old" stays, because "old/new" was made by Prepare and is gone.
        if (!c.left.empty()) expected = {"new", c.left};
        std::ranges::sort(left);
        EXPECT_EQ(left, expected);
    }
}

// Abort removes only the temporary file, and the old target keeps its content.
TEST_F(SaveByTempFileTest, AbortDeletesTempFileOnly) {
    Write("report.pdf", "old");
    TSaveByTempFile save;
    PrepareWith(save, Path("report.pdf"), "partial");
    save.Abort();
    EXPECT_FALSE(FileExists(save.TempFile));
    EXPECT_EQ(Read("report.pdf"), "old");
    EXPECT_EQ(CountFiles(), 1);
}

// In direct mode TempFile is the target itself and the caller writes the target in place, so Abort
// must leave it, and a later Commit(true) still succeeds without making a backup (one file
// counted).
TEST_F(SaveByTempFileTest, DirectModeNeverLosesTheWrittenFile) {
    Write("report.pdf", "old");
    TSaveByTempFile save;
    ASSERT_TRUE(save.Prepare(Path("report.pdf"), true));
    EXPECT_EQ(save.TempFile, save.TargetFile);
    Write("report.pdf", "new");
    save.Abort();
    EXPECT_TRUE(save.Commit(true));
    EXPECT_EQ(Read("report.pdf"), "new");
    EXPECT_EQ(CountFiles(), 1);
}

// SaveStream runs the whole cycle and keeps a backup, so the old content moves to settings.bak.
TEST_F(SaveByTempFileTest, SaveStreamWritesThroughTempFile) {
    Write("settings.json", "old");
    TMemoryStream stream;
    stream.Write("new", 3);
    EXPECT_TRUE(TSaveByTempFile::SaveStream(Path("settings.json"), &stream));
    EXPECT_EQ(Read("settings.json"), "new");
    EXPECT_EQ(Read("settings.bak"), "old");
    Write("blocker", "a file where a folder is needed");
    // A file stands where a folder is needed, so Prepare fails and only settings.json,
    // settings.bak and blocker (three entries) remain.
    EXPECT_FALSE(TSaveByTempFile::SaveStream(Path("blocker/x.json"), &stream));
    EXPECT_EQ(CountFiles(), 3);
}

// The stem is always 8 characters: up to four from the prefix and the rest random. "ABCDEFG" gives
// "ABCD", four random characters and ".txt", 12 in all.
TEST_F(SaveByTempFileTest, MakeUniqueFileNameShapes) {
    const UnicodeString folder = Path("");
    const UnicodeString name = ExtractFileName(TSaveByTempFile::MakeUniqueFileName(folder, u"ABCDEFG", false, u"txt"));
    EXPECT_EQ(name.Length(), 12);
    EXPECT_EQ(name.SubString(1, 4), u"ABCD");
    EXPECT_EQ(name.SubString(9, 4), u".txt");
    EXPECT_EQ(ExtractFileName(TSaveByTempFile::MakeUniqueFileName(folder, u"", false, u"")).Length(), 8);
    // A dot is added before the extension even when it already starts with one, giving "..x" at
    // positions 9 to 11; an empty extension adds nothing, leaving 8.
    EXPECT_EQ(ExtractFileName(TSaveByTempFile::MakeUniqueFileName(folder, u"P", false, u".x")).SubString(9, 3), u"..x");
    // With the third argument true the file is created as well as named.
    const UnicodeString created = TSaveByTempFile::MakeUniqueFileName(folder, u"Q", true, u"");
    EXPECT_TRUE(FileExists(created));
    // A folder that does not exist throws EProgrammingError rather than returning a name.
    EXPECT_THROW(TSaveByTempFile::MakeUniqueFileName(Path("missing"), u"Q", false, u""), orvik::EProgrammingError);
}

// The switch is static and off by default; the test turns it off again before its last check so
// later tests see the default, and the backup is still found under report.bak.
TEST_F(SaveByTempFileTest, BackFileHiddenSwitch) {
    EXPECT_FALSE(TSaveByTempFile::GetBackFileHidden());
    TSaveByTempFile::SetBackFileHidden(true);
    Write("report.pdf", "old");
    TSaveByTempFile save;
    PrepareWith(save, Path("report.pdf"), "new");
    EXPECT_TRUE(save.Commit(true));
    TSaveByTempFile::SetBackFileHidden(false);
    EXPECT_EQ(Read("report.bak"), "old");
}

}  // namespace
