#include "foundation/ProgrammingError.h"
#include "foundation/SaveByTempFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/SysUtils.h"

namespace fs = std::filesystem;
using orvik::TSaveByTempFile;

namespace {

class SaveByTempFileTest : public ::testing::Test {
protected:
    void SetUp() override {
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
    int CountFiles() const { return static_cast<int>(std::distance(fs::directory_iterator(dir_), {})); }
    // A prepared save whose temporary file holds content.
    static void PrepareWith(TSaveByTempFile& save, const UnicodeString& target, const std::string& content) {
        ASSERT_TRUE(save.Prepare(target, false));
        std::ofstream(save.TempFile.ToUtf8(), std::ios::binary) << content;
    }

    fs::path dir_;
};

TEST_F(SaveByTempFileTest, PrepareCreatesTempFileWithPrefixInTargetFolder) {
    TSaveByTempFile save(u"ABCZZZ");
    ASSERT_TRUE(save.Prepare(Path("new/sub/report.pdf"), false));
    EXPECT_EQ(save.TargetFile, Path("new/sub/report.pdf"));
    EXPECT_TRUE(FileExists(save.TempFile));
    EXPECT_EQ(ExtractFilePath(save.TempFile), Path("new/sub/"));
    EXPECT_EQ(ExtractFileName(save.TempFile).SubString(1, 3), u"ABC");
    EXPECT_NE(ExtractFileName(save.TempFile)[4], u'Z') << "only the first three characters";
    EXPECT_EQ(TSaveByTempFile().Prefix, u"OV~");
}

TEST_F(SaveByTempFileTest, BareFileNameUsesCurrentFolder) {
    const auto previous = fs::current_path();
    fs::current_path(dir_);
    TSaveByTempFile save;
    EXPECT_TRUE(save.Prepare(u"bare.txt", false));
    EXPECT_EQ(ExtractFilePath(save.TempFile), u"");
    std::ofstream(save.TempFile.ToUtf8()) << "x";
    EXPECT_TRUE(save.Commit(true));
    fs::current_path(previous);
    EXPECT_EQ(Read("bare.txt"), "x");
}

TEST_F(SaveByTempFileTest, CommitWithoutTargetOnlyRenames) {
    TSaveByTempFile save;
    PrepareWith(save, Path("report.pdf"), "new");
    EXPECT_TRUE(save.Commit(true));
    EXPECT_EQ(Read("report.pdf"), "new");
    EXPECT_EQ(CountFiles(), 1);
}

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
    EXPECT_EQ(CountFiles(), 4) << "no temporary or aside file left";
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

TEST_F(SaveByTempFileTest, CommitWithoutBackupReplacesTarget) {
    Write("report.pdf", "old");
    TSaveByTempFile save;
    PrepareWith(save, Path("report.pdf"), "new");
    EXPECT_TRUE(save.Commit(false));
    EXPECT_EQ(Read("report.pdf"), "new");
    EXPECT_EQ(CountFiles(), 1);
}

// The backup name is taken by a folder, so the old target cannot move: the
// commit fails and neither the old target nor the new content is lost.
TEST_F(SaveByTempFileTest, FailedCommitReportsFalseAndDeletesNothing) {
    Write("report.pdf", "old");
    fs::create_directories(dir_ / "report.bak" / "inside");
    TSaveByTempFile save;
    PrepareWith(save, Path("report.pdf"), "new");
    EXPECT_FALSE(save.Commit(true));
    EXPECT_EQ(Read("report.pdf"), "old");
    EXPECT_TRUE(FileExists(save.TempFile));
    std::ifstream temp(save.TempFile.ToUtf8());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(temp), {}), "new");

    TSaveByTempFile vanished;
    PrepareWith(vanished, Path("report.pdf"), "new");
    DeleteFile(vanished.TempFile);
    EXPECT_FALSE(vanished.Commit(false));
    EXPECT_EQ(Read("report.pdf"), "old");
}

TEST_F(SaveByTempFileTest, AbortDeletesTempFileOnly) {
    Write("report.pdf", "old");
    TSaveByTempFile save;
    PrepareWith(save, Path("report.pdf"), "partial");
    save.Abort();
    EXPECT_FALSE(FileExists(save.TempFile));
    EXPECT_EQ(Read("report.pdf"), "old");
    EXPECT_EQ(CountFiles(), 1);
}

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

TEST_F(SaveByTempFileTest, SaveStreamWritesThroughTempFile) {
    Write("settings.json", "old");
    TMemoryStream stream;
    stream.Write("new", 3);
    EXPECT_TRUE(TSaveByTempFile::SaveStream(Path("settings.json"), &stream));
    EXPECT_EQ(Read("settings.json"), "new");
    EXPECT_EQ(Read("settings.bak"), "old");
    Write("blocker", "a file where a folder is needed");
    EXPECT_FALSE(TSaveByTempFile::SaveStream(Path("blocker/x.json"), &stream));
    EXPECT_EQ(CountFiles(), 3);
}

TEST_F(SaveByTempFileTest, MakeUniqueFileNameShapes) {
    const UnicodeString folder = Path("");
    const UnicodeString name = ExtractFileName(TSaveByTempFile::MakeUniqueFileName(folder, u"ABCDEFG", false, u"txt"));
    EXPECT_EQ(name.Length(), 12);
    EXPECT_EQ(name.SubString(1, 4), u"ABCD");
    EXPECT_EQ(name.SubString(9, 4), u".txt");
    EXPECT_EQ(ExtractFileName(TSaveByTempFile::MakeUniqueFileName(folder, u"", false, u"")).Length(), 8);
    EXPECT_EQ(ExtractFileName(TSaveByTempFile::MakeUniqueFileName(folder, u"P", false, u".x")).SubString(9, 3), u"..x");
    const UnicodeString created = TSaveByTempFile::MakeUniqueFileName(folder, u"Q", true, u"");
    EXPECT_TRUE(FileExists(created));
    EXPECT_THROW(TSaveByTempFile::MakeUniqueFileName(Path("missing"), u"Q", false, u""), orvik::EProgrammingError);
}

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
