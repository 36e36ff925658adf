/*
 * Checks TSystemSetting against a scratch profile: the folders and registry keys it derives from
 * HOME and the config folder, the data folder it reads from and stores to the registry, the
 * Documents folder it makes or reports, the remembered back-file flag, the initial data it copies
 * from the org folder, and CopyFileIfNewer. Constructing a TSystemSetting does the reading, folder
 * making and copying itself, so most tests build one and then look at files, registry values and
 * messages. The fixture routes every message box into messages and puts the earlier hook back in
 * TearDown.
 */
#include "services/SystemSetting.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/RegistryFile.h"
#include "services/WindowsProgramCache.h"
#include "tests/services/ScratchProfile.h"

using orvik::TProgramCache;
using orvik::TSystemSetting;
namespace fs = std::filesystem;

namespace {

// Builds expected values from paths with FromFileName, so names that are not UTF-8, like the \xE9
// folder below, are compared in that converted form.
UnicodeString U(const fs::path& path) { return UnicodeString::FromFileName(path.string()); }

}  // namespace

class SystemSettingTest : public testing::Test {
protected:
    void SetUp() override {
        // Recording the text and answering IDOK lets a test count messages without a dialog
        // waiting for input.
        previousHook = SetMessageBoxHook([this](const UnicodeString& text, const UnicodeString&, unsigned) {
            messages.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override { SetMessageBoxHook(previousHook); }

    // The program's key (level 2) with the value "SettingDataFolder".
    void StoreDataFolder(const UnicodeString& folder) {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(u"\\Software\\OrvikSoftware\\Sandrel", true));
        registry.WriteString(u"SettingDataFolder", folder);
    }

    UnicodeString StoredDataFolder() {
        // Read-only and without creating the key, so looking never makes it; the two markers keep
        // a missing key, a missing value and an empty string apart.
        TRegistry registry(KEY_READ);
        if (!registry.OpenKey(u"\\Software\\OrvikSoftware\\Sandrel", false)) return u"<no key>";
        if (!registry.ValueExists(u"SettingDataFolder")) return u"<no value>";
        return registry.ReadString(u"SettingDataFolder");
    }

    fs::path ProgramFolder() const { return profile.Config() / "OrvikSoftware" / "Sandrel"; }

    ScratchProfile profile;
    std::vector<UnicodeString> messages;
    MessageBoxHook previousHook;
};

TEST_F(SystemSettingTest, FoldersAndRegistryKeys) {
    TSystemSetting setting;
    EXPECT_EQ(TSystemSetting::GetInstance(), &setting);
    EXPECT_EQ(setting.GetProgramFolder(), U(ProgramFolder()));
    EXPECT_EQ(setting.GetProgramSubFolder(), U(ProgramFolder() / "Sandrel"));
    EXPECT_EQ(setting.GetProgramDataFolder(), U(profile.Home() / "Documents" / "OrvikSoftware" / "Sandrel"));
    EXPECT_EQ(setting.GetOrgFolder(), U(profile.OrgFolder()));
    EXPECT_EQ(setting.ComposeAppDataPath(u"Folder", u"file.txt", true),
              U(profile.Config() / "OrvikSoftware" / "Folder" / "file.txt"));
    // With an empty folder and false, neither folder nor file name is added and the path stops at
    // config/OrvikSoftware.
    EXPECT_EQ(setting.ComposeAppDataPath(u"", u"file.txt", false), U(profile.Config() / "OrvikSoftware"));

    // Levels 1 to 3 name ever deeper keys and 0 gives the same key as 3; unlike StoreDataFolder's
    // paths, these have no leading backslash.
    const std::pair<int, const char16_t*> keys[] = {{1, u"Software\\OrvikSoftware"},
                                                    {2, u"Software\\OrvikSoftware\\Sandrel"},
                                                    {3, u"Software\\OrvikSoftware\\Sandrel\\Sandrel"},
                                                    {0, u"Software\\OrvikSoftware\\Sandrel\\Sandrel"}};
    for (const auto& [level, expected] : keys) {
        std::shared_ptr<TProgramCache> store;
        UnicodeString key;
        EXPECT_TRUE(setting.MakeRegistryKey(store, level, key));
        EXPECT_EQ(key, expected) << "level " << level;
        EXPECT_TRUE(store);
    }
}

// The chosen folder's name is Latin-1, not UTF-8, and the folder whose name
// shows the same lies beside it: the setting names the chosen one itself.
TEST_F(SystemSettingTest, DataFolderFromTheRegistry) {
    const fs::path chosen = profile.Home() / "Chosen \xE9";
    fs::create_directories(chosen);
    fs::create_directories(profile.Home() / "Chosen \xEF\xBF\xBD");
    fs::create_directories(profile.Home() / "Documents");
    // Documents itself, a deleted folder and an empty value all give an empty DataFolder; only an
    // existing chosen folder is kept.
    const struct {
        UnicodeString stored;
        UnicodeString expected;
    } cases[] = {
        {U(profile.Home() / "Documents"), u""},  // Documents itself is kept as empty
        {U(chosen), U(chosen)},
        {U(profile.Home() / "Deleted"), u""},
        {u"", u""},
    };
    for (const auto& c : cases) {
        StoreDataFolder(c.stored);
        // A new setting per case, since the constructor reads the stored value.
        TSystemSetting setting;
        EXPECT_EQ(setting.DataFolder, c.expected) << c.stored;
    }
    StoreDataFolder(U(chosen));
    TSystemSetting setting;
    // With DataFolder set, the data folder is the chosen one plus OrvikSoftware/Sandrel instead of
    // Home/Documents plus the same.
    EXPECT_EQ(setting.GetProgramDataFolder(), U(chosen / "OrvikSoftware" / "Sandrel"));
    EXPECT_TRUE(messages.empty());
}

TEST_F(SystemSettingTest, DocumentsIsMadeOrReported) {
    {
        TSystemSetting withoutKey;  // the key is missing: no Documents test
        EXPECT_FALSE(fs::exists(profile.Home() / "Documents"));
    }
    StoreDataFolder(u"");
    {
        TSystemSetting setting;
        // Once the key exists, even with an empty value, the constructor makes Home/Documents and
        // reports nothing.
        EXPECT_TRUE(fs::is_directory(profile.Home() / "Documents"));
        EXPECT_TRUE(messages.empty());
    }
    ScratchProfile::WriteFile(profile.Home() / "blocker", "a file where a folder should be");
    // The user-dirs file puts the Documents folder under a plain file, so it cannot be made and
    // exactly one message reports it.
    ScratchProfile::WriteFile(profile.Config() / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/blocker/Docs\"\n");
    TSystemSetting setting;
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], u"fails to create User folder.");
}

TEST_F(SystemSettingTest, SetDataFolderStoresOnlyExistingFoldersAndDocumentsAsEmpty) {
    TSystemSetting setting;
    const fs::path chosen = profile.Home() / "Chosen";
    fs::create_directories(chosen);
    setting.SetDataFolder(U(profile.Home() / "Missing"));
    // A missing folder is refused before anything is written, not even the key.
    EXPECT_EQ(StoredDataFolder(), u"<no key>");
    setting.SetDataFolder(U(chosen));
    EXPECT_EQ(setting.DataFolder, U(chosen));
    EXPECT_EQ(StoredDataFolder(), U(chosen));
    fs::create_directories(profile.Home() / "Documents");
    setting.SetDataFolder(U(profile.Home() / "Documents"));
    EXPECT_EQ(setting.DataFolder, u"");
    EXPECT_EQ(StoredDataFolder(), u"");

    // A folder that the registry file could not take is not taken here either.
    const TRegistryFile::Saver safeSave = TRegistryFile::SetSaver(
        [](const UnicodeString&, const std::string&) { return TSaveOutcome::Failure(u"refused"); });
    // SetSaver returned the earlier saver, which is put back right after this refused save so
    // later saves go through it again.
    setting.SetDataFolder(U(chosen));
    TRegistryFile::SetSaver(safeSave);
    // DataFolder keeps its earlier empty value rather than the folder the registry file refused.
    EXPECT_EQ(setting.DataFolder, u"");
    EXPECT_EQ(StoredDataFolder(), u"");
}

TEST_F(SystemSettingTest, BackFileHiddenIsRememberedOnceKnown) {
    TSystemSetting setting;
    EXPECT_FALSE(setting.IsBackFileHidden()) << "no key";
    StoreDataFolder(u"");
    // With the key but no value the answer is true and BackFileHiddenState stays 0; storing false
    // sets it to 2.
    EXPECT_TRUE(setting.IsBackFileHidden()) << "key without the value";
    EXPECT_EQ(setting.BackFileHiddenState, 0);
    setting.SetBackFileHidden(false);
    EXPECT_EQ(setting.BackFileHiddenState, 2);
    EXPECT_FALSE(TSystemSetting().IsBackFileHidden()) << "read from the registry";
}

// The org folder holds a plain file, one without extension, hidden entries, a folder with a hidden
// file, a .data folder, a hidden folder and a FIFO, so each copy rule has a case.
class InitialDataTest : public SystemSettingTest {
protected:
    void SetUp() override {
        SystemSettingTest::SetUp();
        org = profile.OrgFolder();
        ScratchProfile::WriteFile(org / "a.txt", "a1");
        ScratchProfile::WriteFile(org / "readme", "r1");
        ScratchProfile::WriteFile(org / ".hidden", "h");
        ScratchProfile::WriteFile(org / "sub" / "b.txt", "b1");
        ScratchProfile::WriteFile(org / "sub" / ".inside", "i");
        ScratchProfile::WriteFile(org / "old.data" / "c.txt", "c");
        ScratchProfile::WriteFile(org / ".config" / "d.txt", "d");
        mkfifo((org / "pipe").c_str(), 0600);  // a system entry: never opened
    }
    fs::path org;
};

TEST_F(InitialDataTest, FirstStartCopiesFilesAndNewFoldersWhole) {
    TSystemSetting setting;
    const fs::path target = ProgramFolder();
    EXPECT_EQ(ScratchProfile::ReadFile(target / "a.txt"), "a1");
    EXPECT_EQ(ScratchProfile::ReadFile(target / "readme"), "r1") << "a file without extension";
    EXPECT_EQ(ScratchProfile::ReadFile(target / "sub" / "b.txt"), "b1");
    EXPECT_TRUE(fs::exists(target / "sub" / ".inside")) << "a new folder is copied whole";
    // At the top level, hidden entries, the .data folder and the FIFO are left out.
    EXPECT_FALSE(fs::exists(target / ".hidden"));
    EXPECT_FALSE(fs::exists(target / "old.data"));
    EXPECT_FALSE(fs::exists(target / ".config"));
    EXPECT_FALSE(fs::exists(target / "pipe"));
}

TEST_F(InitialDataTest, LaterStartsOverwriteAndMerge) {
    { TSystemSetting first; }
    const fs::path target = ProgramFolder();
    ScratchProfile::WriteFile(target / "a.txt", "user's newer copy");
    // Dates the user's copy an hour after the org file, so a date comparison would keep it.
    fs::last_write_time(target / "a.txt", fs::last_write_time(org / "a.txt") + std::chrono::hours(1));
    ScratchProfile::WriteFile(target / "sub" / "extra.txt", "user's own");
    ScratchProfile::WriteFile(org / "sub" / "b.txt", "b2");
    // This hidden file lands in sub, which the target already has, and is skipped, while the new
    // deeper folder is copied whole: merging skips hidden files that copying a whole folder keeps.
    ScratchProfile::WriteFile(org / "sub" / ".later", "hidden in a merged folder");
    ScratchProfile::WriteFile(org / "sub" / "deeper" / "e.txt", "e");

    TSystemSetting second;
    EXPECT_EQ(ScratchProfile::ReadFile(target / "a.txt"), "a1") << "replaced whatever its date";
    EXPECT_EQ(ScratchProfile::ReadFile(target / "sub" / "b.txt"), "b2");
    // Merging leaves the user's own file in place.
    EXPECT_EQ(ScratchProfile::ReadFile(target / "sub" / "extra.txt"), "user's own");
    EXPECT_EQ(ScratchProfile::ReadFile(target / "sub" / "deeper" / "e.txt"), "e");
    EXPECT_FALSE(fs::exists(target / "sub" / ".later"));
}

TEST_F(SystemSettingTest, NoInitialDataCreatesNoFolder) {
    TSystemSetting setting;
    // Without an org folder nothing is copied and config/OrvikSoftware is not made.
    EXPECT_FALSE(fs::exists(profile.Config() / "OrvikSoftware"));
}

TEST_F(SystemSettingTest, CopyFileIfNewerComparesDatesWithoutForce) {
    TSystemSetting setting;
    const fs::path source = profile.Home() / "source";
    const fs::path destination = profile.Home() / "destination";
    ScratchProfile::WriteFile(source / "f.txt", "new");
    ScratchProfile::WriteFile(destination / "f.txt", "old");
    // Equal modification times, so the call without force finds nothing newer.
    fs::last_write_time(destination / "f.txt", fs::last_write_time(source / "f.txt"));

    // Answers true even though it copies nothing.
    EXPECT_TRUE(setting.CopyFileIfNewer(u"f.txt", U(destination), U(source), false));
    EXPECT_EQ(ScratchProfile::ReadFile(destination / "f.txt"), "old") << "same date: nothing copied";
    fs::last_write_time(destination / "f.txt", fs::last_write_time(source / "f.txt") - std::chrono::seconds(1));
    EXPECT_TRUE(setting.CopyFileIfNewer(u"f.txt", U(destination), U(source), false));
    EXPECT_EQ(ScratchProfile::ReadFile(destination / "f.txt"), "new");
    // The copy carries over the source's time, so a second call would again find the dates equal.
    EXPECT_EQ(fs::last_write_time(destination / "f.txt"), fs::last_write_time(source / "f.txt")) << "date kept";
    // A missing source fails even with force set.
    EXPECT_FALSE(setting.CopyFileIfNewer(u"missing.txt", U(destination), U(source), true));
}
