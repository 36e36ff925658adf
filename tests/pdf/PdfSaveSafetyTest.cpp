// The editor's road as the tool takes it (load, apply, save over the same
// path) against what users' machines do: a FIFO named as input, the file
// replaced behind the editor's back, two conversions at once, and every
// system call of the save failing in turn.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <barrier>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "pdf/PdfCatalogEditor.h"
#include "tests/pdf/PdfTestSupport.h"
#include "tests/platform/FaultySystemCalls.h"
#include "tests/platform/StampSeam.h"

namespace {

namespace fs = std::filesystem;

// Large enough that the edit leaves most of the file unread until the save,
// which then copies it from file to file.
std::string LargeDocument() {
    PdfBuilder builder;
    builder.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
        .Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R>>")
        .Object(4, "<</Length 300000>>stream\n" + std::string(300000, '%') + "\nendstream")
        .Section({0, 1, 2, 3, 4}, "/Root 1 0 R");
    return builder.Finish();
}

class PdfSaveSafetyTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "sandrel-pdf-save-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    UnicodeString Path(const std::string& name) const { return UnicodeString::FromUtf8((dir_ / name).string()); }
    void Write(const std::string& name, const std::string& content, mode_t mode = 0644) const {
        std::ofstream(dir_ / name, std::ios::binary | std::ios::trunc) << content;
        chmod((dir_ / name).c_str(), mode);
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Name -> inode, mode and content of every file in the folder.
    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            struct stat info {};
            lstat(entry.path().c_str(), &info);
            const std::string name = entry.path().filename().string();
            files[name] = std::to_string(info.st_ino) + " " + std::to_string(info.st_mode) + " " + Read(name);
        }
        return files;
    }
    static bool LoadAndApply(TPdfCatalogEditor& editor, const UnicodeString& path) {
        return editor.LoadFromFile(path) &&
               editor.ApplyViewSettings(TViewPageMode::PageOutlines, TViewPageLayout::Column,
                                        TViewDirection::RightToLeft);
    }

    fs::path dir_;
};

TEST_F(PdfSaveSafetyTest, AFifoAsInputIsRefusedAtOnce) {
    ASSERT_EQ(mkfifo((dir_ / "doc.pdf").c_str(), 0600), 0);
    TPdfCatalogEditor editor;
    EXPECT_FALSE(editor.LoadFromFile(Path("doc.pdf")));
}

// Another program's save by rename leaves the editor's open file as loaded,
// so only the check of the name before the switch can see it; a write into
// the file itself shows in the bytes not yet read as well. Either way, and
// also once the edit has been carried out in memory (for GetStream, or by a
// second edit), the other program's version stays and the save is refused
// as Changed.
TEST_F(PdfSaveSafetyTest, AFileChangedAfterLoadingIsNotOverwritten) {
    const std::string original = LargeDocument();
    const std::pair<const char*, std::function<void(TPdfCatalogEditor&)>> whens[] = {
        {"as edited", [](TPdfCatalogEditor&) {}},
        {"after GetStream", [](TPdfCatalogEditor& editor) { editor.GetStream(); }},
        {"after a second edit",
         [](TPdfCatalogEditor& editor) {
             ASSERT_TRUE(editor.ApplyViewSettings(TViewPageMode::PageThumbs, TViewPageLayout::Page,
                                                  TViewDirection::LeftToRight));
         }},
    };
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"replaced by rename",
         [&] {
             Write("theirs.tmp", "their version");
             fs::rename(dir_ / "theirs.tmp", dir_ / "doc.pdf");
         }},
        {"written in place",
         [&] { std::ofstream(dir_ / "doc.pdf", std::ios::binary | std::ios::app) << "% theirs\n"; }},
    };
    for (const auto& [when, afterEdit] : whens) {
        for (const auto& [how, change] : changes) {
            SCOPED_TRACE(std::string(when) + ", " + how);
            fs::remove_all(dir_);
            fs::create_directories(dir_);
            Write("doc.pdf", original);
            TPdfCatalogEditor editor;
            ASSERT_TRUE(LoadAndApply(editor, Path("doc.pdf")));
            afterEdit(editor);
            change();
            const auto before = Snapshot();
            EXPECT_FALSE(editor.SaveToFile(Path("doc.pdf")));
            EXPECT_EQ(editor.GetRefusal().Kind, TPdfRefusalKind::Changed) << editor.GetRefusal().Text;
            EXPECT_EQ(Snapshot(), before);
        }
    }
    // Saved elsewhere, the edit of what was loaded is still whole.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Write("doc.pdf", original);
    TPdfCatalogEditor editor;
    ASSERT_TRUE(LoadAndApply(editor, Path("doc.pdf")));
    Write("theirs.tmp", "their version");
    fs::rename(dir_ / "theirs.tmp", dir_ / "doc.pdf");
    EXPECT_TRUE(editor.SaveToFile(Path("copy.pdf")));
    EXPECT_EQ(Read("copy.pdf"), StreamBytes(editor));
}

// Another program that rewrites bytes in place, the size kept, within the
// grain of the time stamps (FAT's 2 s, ext4's 1 s with small inodes) leaves
// the file's status as it was: its bytes tell. A change after loading is
// refused as Changed wherever the output goes, and the output is never a
// mix of two versions; a change while the save syncs is refused where the
// save would replace the changed file. Time stamps trusted where they show
// every change (the last change older than their grain, on a file system
// stamped by this machine's clock) need no second read.
TEST_F(PdfSaveSafetyTest, AChangeThatTheTimeStampsCannotShowIsRefused) {
    const std::string original = LargeDocument();
    std::string theirs = original;
    const size_t middle = original.size() / 2;
    theirs.replace(middle, 8, "THEIRS!!");
    const auto rewriteInPlace = [&] {
        std::fstream file(dir_ / "doc.pdf", std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(static_cast<std::streamoff>(middle));
        file.write("THEIRS!!", 8);
    };
    struct Case {
        const char* name;
        int64_t fileSystem;
        int64_t clockAhead;
        bool changeBeforeSave;  // else while the save syncs its new file
        const char* output;
        bool refused;
    };
    const Case cases[] = {
        {"after loading, saved in place", TStampSeam::kExt4, 0, true, "doc.pdf", true},
        {"after loading, saved elsewhere", TStampSeam::kExt4, 0, true, "copy.pdf", true},
        {"after loading, a FUSE file changed long before", TStampSeam::kFuse, 3600, true, "doc.pdf", true},
        {"while syncing, saved in place", TStampSeam::kExt4, 0, false, "doc.pdf", true},
        {"while syncing, saved elsewhere: the copy is whole", TStampSeam::kExt4, 0, false, "copy.pdf", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Write("doc.pdf", original);
        TStampSeam seam;
        TStampSeam::SetFileSystem(c.fileSystem);
        TStampSeam::AdvanceClock(c.clockAhead);
        TPdfCatalogEditor editor;
        ASSERT_TRUE(LoadAndApply(editor, Path("doc.pdf")));
        TStampSeam::Freeze(dir_ / "doc.pdf");
        if (c.changeBeforeSave)
            rewriteInPlace();
        else
            TStampSeam::BeforeFirstSync(rewriteInPlace);
        const bool saved = editor.SaveToFile(Path(c.output));
        EXPECT_EQ(saved, !c.refused) << editor.GetRefusal().Text;
        EXPECT_EQ(Read("doc.pdf"), theirs) << "their version keeps its name";
        if (c.refused) {
            EXPECT_EQ(editor.GetRefusal().Kind, TPdfRefusalKind::Changed);
            EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 1) << "nothing else written";
        } else {
            EXPECT_EQ(Read(c.output).substr(middle, 8), original.substr(middle, 8)) << "the version loaded, whole";
        }
    }
}

// Converted through a link, the file it names is converted in its own folder
// with its mode, and the link stays.
TEST_F(PdfSaveSafetyTest, AFileNamedThroughALinkIsConvertedWhereItIs) {
    const std::string original = LargeDocument();
    fs::create_directories(dir_ / "real");
    Write("real/doc.pdf", original, 0600);
    fs::create_symlink("real/doc.pdf", dir_ / "link.pdf");
    TPdfCatalogEditor editor;
    ASSERT_TRUE(LoadAndApply(editor, Path("link.pdf")));
    ASSERT_TRUE(editor.SaveToFile(Path("link.pdf")));
    EXPECT_EQ(fs::read_symlink(dir_ / "link.pdf"), "real/doc.pdf");
    EXPECT_EQ(Read("real/doc.bak"), original);
    EXPECT_EQ(Read("real/doc.pdf"), StreamBytes(editor));
    EXPECT_EQ(fs::status(dir_ / "real/doc.pdf").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 2);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "real"), {}), 2);
}

TEST_F(PdfSaveSafetyTest, TwoConversionsOfOneFileAtOnceKeepTheOriginal) {
    const std::string original = LargeDocument();
    for (int round = 0; round < 40; ++round) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Write("doc.pdf", original);
        std::barrier loaded(2);
        bool saved[2] = {false, false};
        const auto convert = [&](int who) {
            TPdfCatalogEditor editor;
            const bool applied = LoadAndApply(editor, Path("doc.pdf"));
            loaded.arrive_and_wait();
            saved[who] = applied && editor.SaveToFile(Path("doc.pdf"));
        };
        std::thread first(convert, 0);
        std::thread second(convert, 1);
        first.join();
        second.join();
        ASSERT_NE(saved[0], saved[1]) << "round " << round;
        ASSERT_EQ(Read("doc.bak"), original) << "round " << round;
        ASSERT_EQ(std::distance(fs::directory_iterator(dir_), {}), 2) << "round " << round;
    }
}

// The same with two processes, the way two copies of the tool meet: each
// loads, both wait until the other has loaded, then both save.
TEST_F(PdfSaveSafetyTest, TwoProcessesConvertingOneFileKeepTheOriginal) {
    const std::string original = LargeDocument();
    for (int round = 0; round < 20; ++round) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Write("doc.pdf", original);
        int toChild[2];
        int toParent[2];
        ASSERT_EQ(pipe(toChild), 0);
        ASSERT_EQ(pipe(toParent), 0);
        char token = 'x';
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        TPdfCatalogEditor editor;
        const bool applied = LoadAndApply(editor, Path("doc.pdf"));
        if (child == 0) {
            const bool met = write(toParent[1], &token, 1) == 1 && read(toChild[0], &token, 1) == 1;
            _exit(met && applied && editor.SaveToFile(Path("doc.pdf")) ? 0 : 1);
        }
        ASSERT_EQ(write(toChild[1], &token, 1), 1);
        ASSERT_EQ(read(toParent[0], &token, 1), 1);
        const bool parentSaved = applied && editor.SaveToFile(Path("doc.pdf"));
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        for (const int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) close(fd);
        const bool childSaved = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        ASSERT_NE(parentSaved, childSaved) << "round " << round;
        ASSERT_EQ(Read("doc.bak"), original) << "round " << round;
        ASSERT_EQ(std::distance(fs::directory_iterator(dir_), {}), 2) << "round " << round;
    }
}

// Each call of an in-place save fails in turn: the save succeeds completely
// or fails with the folder exactly as it was, and since the source is intact
// the same edit then saves.
TEST_F(PdfSaveSafetyTest, EverySystemCallOfAnInPlaceSaveFailingInTurn) {
    const std::string original = LargeDocument();
    const auto reset = [&] {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Write("doc.pdf", original, 0640);
        Write("doc.bak", "older");
    };
    std::vector<std::string> calls;
    std::string edited;
    {
        reset();
        TPdfCatalogEditor editor;
        ASSERT_TRUE(LoadAndApply(editor, Path("doc.pdf")));
        TFaultySystemCalls faults;
        ASSERT_TRUE(editor.SaveToFile(Path("doc.pdf")));
        calls = faults.Log();
        edited = Read("doc.pdf");
        EXPECT_EQ(Read("doc.bak"), original);
    }
    int failed = 0;
    for (size_t call = 0; call < calls.size(); ++call) {
        SCOPED_TRACE("call " + std::to_string(call) + " (" + calls[call] + ")");
        reset();
        TPdfCatalogEditor editor;
        ASSERT_TRUE(LoadAndApply(editor, Path("doc.pdf")));
        const auto before = Snapshot();
        bool saved = false;
        {
            TFaultySystemCalls faults;
            faults.FailCall(static_cast<int>(call), EIO);
            saved = editor.SaveToFile(Path("doc.pdf"));
        }
        if (!saved) {
            ++failed;
            EXPECT_EQ(Snapshot(), before);
            EXPECT_TRUE(editor.SaveToFile(Path("doc.pdf"))) << editor.GetRefusal().Text;
        }
        EXPECT_EQ(Read("doc.pdf"), edited);
        EXPECT_EQ(Read("doc.bak"), original);
        struct stat info {};
        ASSERT_EQ(stat((dir_ / "doc.pdf").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 2);
    }
    EXPECT_GT(failed, 10);
}

// A save that fails says in the refusal's text which system call failed and
// the system's reason, wherever in the save it failed.
TEST_F(PdfSaveSafetyTest, AFailedSaveNamesTheCallAndTheSystemsReason) {
    const std::string original = LargeDocument();
    struct Case {
        const char* call;
        int error;
        std::string named;
    };
    const Case cases[] = {
        {"Write", ENOSPC, "write(\""},
        {"PRead", EIO, "pread(\""},
        {"FSync", EIO, "fsync(\""},
        {"Rename", ENOSPC, "rename(\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Write("doc.pdf", original);
        TPdfCatalogEditor editor;
        ASSERT_TRUE(LoadAndApply(editor, Path("doc.pdf")));
        TFaultySystemCalls faults;
        faults.FailAlways(c.call, c.error);
        EXPECT_FALSE(editor.SaveToFile(Path("doc.pdf")));
        const TPdfRefusal& refusal = editor.GetRefusal();
        EXPECT_EQ(refusal.Kind, TPdfRefusalKind::Unwritable);
        EXPECT_NE(refusal.Text.find(c.named), std::string::npos) << refusal.Text;
        EXPECT_NE(refusal.Text.find(std::strerror(c.error)), std::string::npos) << refusal.Text;
    }
}

}  // namespace
