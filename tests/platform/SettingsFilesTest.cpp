#include "platform/SettingsFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/platform/FaultySystemCalls.h"
#include "tests/platform/ScratchRegistry.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

UnicodeString Text(const fs::path& path) { return UnicodeString::FromUtf8(path.string()); }

class SettingsFilesTest : public testing::Test {
protected:
    void SetUp() override { TSettingsFiles::TakeNotices(); }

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
    } cases[] = {
        {"four", 4, TFileRead::Read, "1234"},    {"link", 4, TFileRead::Read, "1234"},
        {"four", 3, TFileRead::TooLarge, ""},    {"missing", 4, TFileRead::Missing, ""},
        {"dangling", 4, TFileRead::Missing, ""}, {"folder", 4, TFileRead::Unreadable, ""},
    };
    for (const auto& c : cases) {
        std::string bytes = "left over";
        EXPECT_EQ(ReadFileUpTo(Text(Folder() / c.Name), c.Limit, bytes), c.Expected) << c.Name << " " << c.Limit;
        EXPECT_EQ(bytes, c.Bytes) << c.Name << " " << c.Limit;
    }
}

TEST_F(SettingsFilesTest, ADamagedFileIsKeptBesideWhatALinkNamesOnceAndReportedOnce) {
    fs::create_directory(Folder() / "dotfiles");
    WriteText(Folder() / "dotfiles" / "settings", "damaged");
    fs::create_symlink("dotfiles/settings", Folder() / "settings");
    const UnicodeString path = Text(Folder() / "settings");

    const UnicodeString kept = TSettingsFiles::KeepDamaged(path);
    EXPECT_EQ(kept, Text(Folder() / "dotfiles" / "settings.damaged"));
    EXPECT_EQ(ReadText(Folder() / "dotfiles" / "settings.damaged"), "damaged");
    EXPECT_TRUE(fs::is_symlink(Folder() / "settings")) << "the link stays";
    EXPECT_EQ(TSettingsFiles::KeepDamaged(path), kept) << "the same file is kept once";
    std::vector<TDamagedFileNotice> notices = TSettingsFiles::TakeNotices();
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
        EXPECT_EQ(TSettingsFiles::KeepDamaged(Text(Folder() / "settings")), Text(Folder() / "settings.damaged"));
    }
    EXPECT_EQ(ReadText(Folder() / "settings.damaged"), "damaged");
    EXPECT_NE(fs::status(Folder() / "settings.damaged").permissions() & fs::perms::others_read, fs::perms::others_read);

    fs::create_directory(Folder() / "folder");
    EXPECT_TRUE(TSettingsFiles::KeepDamaged(Text(Folder() / "folder")).IsEmpty());
    EXPECT_TRUE(TSettingsFiles::KeepDamaged(Text(Folder() / "folder")).IsEmpty());
    const std::vector<TDamagedFileNotice> notices = TSettingsFiles::TakeNotices();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1].File, Text(Folder() / "folder"));
    EXPECT_TRUE(notices[1].KeptAs.IsEmpty());
}
