/*
 * Tests the settings-file helpers that every saved settings file shares: bounded reading that
 * reports what it found, keeping a damaged file aside beside its real target, and queuing notices
 * for the user. KeepDamaged returns the name it kept under and remembers each kept file, so
 * repeating the call makes no new copy. TakeNotices drains the queue, which is why SetUp calls it
 * before each test. LeaveAlone records a file that is not touched, and ToldLeftAlone turns true
 * only once that notice has been taken.
 */
#include "platform/SettingsFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/platform/FaultySystemCalls.h"
#include "tests/platform/ScratchRegistry.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes; a missing file gives an empty string.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Overwrites or creates the file with exactly these bytes.
void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Turns a path into the UnicodeString form the helpers take.
UnicodeString Text(const fs::path& path) { return UnicodeString::FromUtf8(path.string()); }

class SettingsFilesTest : public testing::Test {
protected:
    void SetUp() override { TSettingsFiles::TakeNotices(); }

    // Only the scratch folder is used here; each test puts its own files in it.
    ScratchRegistry scratch;  // for its scratch folder
    fs::path Folder() const { return scratch.Folder(); }
};

}  // namespace

TEST_F(SettingsFilesTest, ReadingIsBoundedAndTellsWhatItFound) {
    WriteText(Folder() / "four", "1234");
    fs::create_symlink("four", Folder() / "link");
    fs::create_symlink("nowhere", Folder() / "dangling");
    fs::create_directory(Folder() / "folder");
    const struct {
        const char* Name;
        int64_t Limit;
        TFileRead Expected;
        std::string Bytes;
        int OpenError = 0;  // the file's open fails with it, as for another user's file
    } cases[] = {
        {"four", 4, TFileRead::Read, "1234"},        {"link", 4, TFileRead::Read, "1234"},
        {"four", 3, TFileRead::TooLarge, ""},        {"missing", 4, TFileRead::Missing, ""},
        {"dangling", 4, TFileRead::Missing, ""},     {"folder", 4, TFileRead::Unreadable, ""},
        {"four", 4, TFileRead::Denied, "", EACCES},  {"four", 4, TFileRead::Denied, "", EPERM},
        {"four", 4, TFileRead::Unreadable, "", EIO},
    };
    for (const auto& c : cases) {
        // bytes starts with other text, so each case also checks that the result is replaced, and
        // emptied on every outcome other than Read.
        std::string bytes = "left over";
        TFaultySystemCalls calls;
        // A nonzero OpenError makes the open of that path fail with that errno while calls is
        // alive.
        if (c.OpenError) calls.FailOnPath("Open", (Folder() / c.Name).string(), c.OpenError);
        EXPECT_EQ(ReadFileUpTo(Text(Folder() / c.Name), c.Limit, bytes), c.Expected)
            << c.Name << " " << c.Limit << " " << c.OpenError;
        EXPECT_EQ(bytes, c.Bytes) << c.Name << " " << c.Limit;
    }
}

TEST_F(SettingsFilesTest, ADamagedFileIsKeptBesideWhatALinkNamesOnceAndReportedOnce) {
    fs::create_directory(Folder() / "dotfiles");
    WriteText(Folder() / "dotfiles" / "settings", "damaged");
    fs::create_symlink("dotfiles/settings", Folder() / "settings");
    const UnicodeString path = Text(Folder() / "settings");

    const UnicodeString kept = TSettingsFiles::KeepDamaged(path);
    // The symlink is followed, so the copy goes beside its target in "dotfiles" and not beside the
    // link.
    EXPECT_EQ(kept, Text(Folder() / "dotfiles" / "settings.damaged"));
    EXPECT_EQ(ReadText(Folder() / "dotfiles" / "settings.damaged"), "damaged");
    EXPECT_TRUE(fs::is_symlink(Folder() / "settings")) << "the link stays";
    // A second call for the same file returns the first kept name without making another copy or
    // notice.
    EXPECT_EQ(TSettingsFiles::KeepDamaged(path), kept) << "the same file is kept once";
    std::vector<TSettingsFileNotice> notices = TSettingsFiles::TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].File, path);
    EXPECT_EQ(notices[0].KeptAs, kept);

    // Another damaged file under the same name, after a save replaced the first.
    fs::remove(Folder() / "dotfiles" / "settings");
    WriteText(Folder() / "dotfiles" / "settings", "damaged again");
    EXPECT_EQ(TSettingsFiles::KeepDamaged(path), Text(Folder() / "dotfiles" / "settings.damaged-2"));
    EXPECT_EQ(ReadText(Folder() / "dotfiles" / "settings.damaged"), "damaged");
    EXPECT_EQ(TSettingsFiles::TakeNotices().size(), 1u);
}

TEST_F(SettingsFilesTest, WithoutHardLinksTheFileIsCopiedAndWhatCannotBeKeptIsStillReported) {
    WriteText(Folder() / "settings", "damaged");
    {
        TFaultySystemCalls calls;
        calls.FailAlways("Link", EPERM);
        // With hard links refused, the file is copied under the same ".damaged" name.
        EXPECT_EQ(TSettingsFiles::KeepDamaged(Text(Folder() / "settings")), Text(Folder() / "settings.damaged"));
    }
    EXPECT_EQ(ReadText(Folder() / "settings.damaged"), "damaged");
    // The copy must not be readable by others.
    EXPECT_NE(fs::status(Folder() / "settings.damaged").permissions() & fs::perms::others_read, fs::perms::others_read);

    fs::create_directory(Folder() / "folder");
    // A folder can't be kept, so the name is empty both times, and only one notice is queued for
    // it.
    EXPECT_TRUE(TSettingsFiles::KeepDamaged(Text(Folder() / "folder")).IsEmpty());
    EXPECT_TRUE(TSettingsFiles::KeepDamaged(Text(Folder() / "folder")).IsEmpty());
    const std::vector<TSettingsFileNotice> notices = TSettingsFiles::TakeNotices();
    ASSERT_EQ(notices.size(), 2u);
    // notices[0] is the settings file's, notices[1] the folder's.
    EXPECT_EQ(notices[1].File, Text(Folder() / "folder"));
    EXPECT_TRUE(notices[1].KeptAs.IsEmpty());
}

// A damaged file is kept once: not again by this process for the same
// version of it, also where copies stand in for hard links, and not again
// when a kept name holds its bytes already (a copy from an earlier run).
TEST_F(SettingsFilesTest, AFileIsKeptAsideAtMostOnce) {
    const UnicodeString path = Text(Folder() / "settings");
    WriteText(Folder() / "settings", "damaged");
    {
        TFaultySystemCalls calls;
        calls.FailAlways("Link", EPERM);
        // Three calls with copies standing in for links give one kept name, one copy and one
        // notice.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(TSettingsFiles::KeepDamaged(path), path + u".damaged");
    }
    EXPECT_FALSE(fs::exists(Folder() / "settings.damaged-2"));
    EXPECT_EQ(TSettingsFiles::TakeNotices().size(), 1u);

    // Beyond the size up to which bytes are compared: this process remembers.
    WriteText(Folder() / "large", "x");
    // One byte over MaxSize, so the second call can't compare bytes and must rely on the process
    // remembering the first keep.
    fs::resize_file(Folder() / "large", TSettingsFiles::MaxSize + 1);
    {
        TFaultySystemCalls calls;
        calls.FailAlways("Link", EPERM);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(TSettingsFiles::KeepDamaged(Text(Folder() / "large")), Text(Folder() / "large.damaged"));
    }
    EXPECT_FALSE(fs::exists(Folder() / "large.damaged-2"));

    // A copy kept by an earlier run, and a kept file of other bytes.
    WriteText(Folder() / "other", "damaged too");
    WriteText(Folder() / "other.damaged", "older damage");
    WriteText(Folder() / "other.damaged-2", "damaged too");
    // ".damaged" holds other bytes and ".damaged-2" the same bytes, so the existing "-2" is
    // returned and no "-3" is made.
    EXPECT_EQ(TSettingsFiles::KeepDamaged(Text(Folder() / "other")), Text(Folder() / "other.damaged-2"));
    EXPECT_FALSE(fs::exists(Folder() / "other.damaged-3"));
}

// A file left alone (not readable, or damaged and not kept) is told once;
// that the user was told counts from the notice's taking on.
TEST_F(SettingsFilesTest, AFileLeftAloneIsToldOnce) {
    const UnicodeString path = Text(Folder() / "settings");
    WriteText(Folder() / "settings", "{}");
    TSettingsFiles::LeaveAlone(path, TSettingsFileFault::Denied);
    // Recording the same file twice queues only one notice.
    TSettingsFiles::LeaveAlone(path, TSettingsFileFault::Denied);
    EXPECT_FALSE(TSettingsFiles::ToldLeftAlone(path)) << "not shown yet";
    const std::vector<TSettingsFileNotice> notices = TSettingsFiles::TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].File, path);
    EXPECT_EQ(notices[0].Fault, TSettingsFileFault::Denied);
    EXPECT_TRUE(notices[0].KeptAs.IsEmpty());
    // Taking the notice counts as telling the user, and only for that path.
    EXPECT_TRUE(TSettingsFiles::ToldLeftAlone(path));
    EXPECT_FALSE(TSettingsFiles::ToldLeftAlone(Text(Folder() / "another")));
}
