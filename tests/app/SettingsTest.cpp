// The settings kept between runs: the JSON file's exact bytes, how its
// values are read, closing the window, and settings files that cannot be
// read.

#include <gtest/gtest.h>

#include <QApplication>
#include <fstream>
#include <functional>
#include <set>

#include "MainFormFixture.h"
#include "platform/RegistryFile.h"
#include "platform/TextEncoding.h"
#include "services/Drop.h"
#include "tests/platform/FaultySystemCalls.h"

namespace apptest {
namespace {

std::string SettingsText(const char* mode, const char* layout, const char* direction) {
    return std::string("\xEF\xBB\xBF{\r\n  \"mode\": \"") + mode + "\",\r\n  \"layout\": \"" + layout +
           "\",\r\n  \"direction\": \"" + direction + "\"\r\n}\r\n";
}

using SettingsTest = MainFormFixture;

TEST_F(SettingsTest, ClosingTheWindowOnTheFirstRunWritesTheDefaultsAndThePlacement) {
    Form->close();
    EXPECT_EQ(ReadFile(SettingFile()), SettingsText("page", "default", "none"));
    const std::string registry = ReadFile(RegistryFile());
    for (const char* name : {"wp_flags", "wp_show_cmd", "wp_norm_pos_left", "wp_norm_pos_bottom"})
        EXPECT_NE(registry.find(name), std::string::npos) << name;
}

TEST_F(SettingsTest, ClosingStoresTheListsWithTheLayoutListsOwnOrder) {
    SetLists(2, 3, 1);  // thumbnails, "見開き" (two pages, odd left), left to right
    Form->close();
    EXPECT_EQ(ReadFile(SettingFile()), SettingsText("page_thumbs", "page_two", "left_to_right"));
    EXPECT_EQ(static_cast<uint32_t>(GetSetting()->PageLayout), 2u);
}

TEST_F(SettingsTest, ACodeOutOfRangeIsSavedAsTheNameOfCodeZero) {
    GetSetting()->PageLayout = TViewPageLayout(9);
    GetSetting()->PageMode = TViewPageMode(2);
    EXPECT_TRUE(GetSetting()->Save().empty());
    EXPECT_EQ(ReadFile(SettingFile()), SettingsText("page_thumbs", "default", "none"));
}

// Every code is saved under a name of its own and reads back as itself: a
// code without a name would be saved as code 0's and come back as 0.
TEST(SettingNames, EveryCodeIsSavedUnderANameOfItsOwnAndReadsBack) {
    const struct {
        const char* Setting;
        uint32_t Codes;
        std::function<UnicodeString(uint32_t)> Name;
        std::function<uint32_t(const UnicodeString&)> Code;
    } settings[] = {
        {"mode", 3, [](uint32_t code) { return PageModeName(TViewPageMode(code)); },
         [](const UnicodeString& name) { return static_cast<uint32_t>(PageModeFromName(name)); }},
        {"layout", 7, [](uint32_t code) { return PageLayoutName(TViewPageLayout(code)); },
         [](const UnicodeString& name) { return static_cast<uint32_t>(PageLayoutFromName(name)); }},
        {"direction", 3, [](uint32_t code) { return DirectionName(TViewDirection(code)); },
         [](const UnicodeString& name) { return static_cast<uint32_t>(DirectionFromName(name)); }},
    };
    for (const auto& setting : settings) {
        std::set<UnicodeString> names;
        for (uint32_t code = 0; code < setting.Codes; ++code) {
            const UnicodeString name = setting.Name(code);
            EXPECT_FALSE(name.IsEmpty()) << setting.Setting << " " << code;
            EXPECT_EQ(setting.Code(name), code) << setting.Setting << " " << name.ToUtf8();
            names.insert(name);
        }
        EXPECT_EQ(names.size(), setting.Codes) << setting.Setting;
        EXPECT_EQ(setting.Name(setting.Codes), setting.Name(0)) << setting.Setting << ": a code out of range";
    }
}

struct LoadCase {
    const char* Json;
    uint32_t Mode, Layout, Direction;
};

TEST_F(SettingsTest, ReadingTakesExactNamesOnlyAndTheFirstOfEachMember) {
    const LoadCase cases[] = {
        {R"({"mode": "page_outlines", "layout": "column", "direction": "right_to_left"})", 1, 4, 2},
        {R"({"layout": "Column"})", 0, 0, 0},
        {R"({"mode": "page_thumbs"})", 2, 0, 0},
        {R"({"direction": 1, "layout": "column_two_cover"})", 0, 6, 0},
        {R"({"mode": "page_thumbs", "mode": "page_outlines", "extra": {"mode": "page"}})", 2, 0, 0},
    };
    GetSetting()->Save();  // the program's registry key exists from here on
    for (const LoadCase& c : cases) {
        ResetCodes();
        WriteFile(SettingFile(), c.Json);
        GetSetting()->Load();
        EXPECT_EQ(static_cast<uint32_t>(GetSetting()->PageMode), c.Mode) << c.Json;
        EXPECT_EQ(static_cast<uint32_t>(GetSetting()->PageLayout), c.Layout) << c.Json;
        EXPECT_EQ(static_cast<uint32_t>(GetSetting()->Direction), c.Direction) << c.Json;
    }
}

// The values do not depend on the registry: without the program's key they
// are read all the same, and the next save keeps them.
TEST_F(SettingsTest, WithoutTheRegistryKeyTheValuesAreReadAndKept) {
    WriteFile(SettingFile(), R"({"mode": "page_thumbs"})");
    GetSetting()->Load();
    EXPECT_EQ(static_cast<uint32_t>(GetSetting()->PageMode), 2u);
    EXPECT_TRUE(GetSetting()->Save().empty());
    EXPECT_EQ(ReadFile(SettingFile()), SettingsText("page_thumbs", "default", "none"));
}

TEST_F(SettingsTest, ListsAndPlacementComeBackAtTheNextStart) {
    Form->move(140, 90);
    Form->show();
    SetLists(1, 5, 2);
    Form->close();

    ResetCodes();
    NewForm();
    Form->RunFormShow();
    EXPECT_EQ(Form->PageModeCombo->currentIndex(), 1);
    EXPECT_EQ(Form->PageLayoutCombo->currentIndex(), 5);
    EXPECT_EQ(Form->ViewDirectionCombo->currentIndex(), 2);
    EXPECT_EQ(Form->pos(), QPoint(140, 90));
    EXPECT_TRUE(Dialogs->Exceptions.empty());
}

// Showing the window loads the settings, and with them its place, while it
// is being shown; the rest of the start follows once it is on screen.
TEST_F(SettingsTest, ShowingTheWindowPlacesItAtOnceAndStartsTheRestAfter) {
    Form->move(140, 90);
    Form->show();
    SetLists(1, 5, 2);
    Form->close();

    ResetCodes();
    NewForm();
    Form->show();
    EXPECT_EQ(Form->pos(), QPoint(140, 90));
    EXPECT_EQ(Form->PageLayoutCombo->currentIndex(), 0) << "the lists are set after the showing";
    EXPECT_FALSE(Form->IsDropRegistered());
    QApplication::processEvents();
    EXPECT_EQ(Form->PageLayoutCombo->currentIndex(), 5);
    EXPECT_TRUE(Form->IsDropRegistered());
    Form->close();

    WriteFile(SettingFile(), "{\"mode\": oops");
    NewForm();
    Form->show();
    EXPECT_TRUE(Dialogs->Messages.empty()) << "told once the window is on screen";
    QApplication::processEvents();
    EXPECT_EQ(Dialogs->Messages.size(), 1u);
    EXPECT_TRUE(Dialogs->Exceptions.empty());
    EXPECT_TRUE(Form->IsDropRegistered()) << "the start goes on";
    EXPECT_EQ(Form->PageLayoutCombo->currentIndex(), 0) << "with the defaults";
    EXPECT_EQ(Form->pos(), QPoint(140, 90)) << "the placement was restored before the file was read";
}

TEST_F(SettingsTest, ASettingsFileThatIsNotJsonIsKeptAsideAndTheStartGoesOnWithTheDefaults) {
    const std::filesystem::path pdf = Folder / "a.pdf";
    WriteFile(pdf, MinimalPdf());
    SetCommandLineArguments({PathText(pdf)});
    GetSetting()->Save();
    const std::string damaged = "{\"mode\": \"page_thumbs\", \"layout\": oops";
    WriteFile(SettingFile(), damaged);
    GetSetting()->PageMode = TViewPageMode(2);

    Form->RunFormShow();
    ASSERT_EQ(Dialogs->Messages.size(), 1u);
    const UnicodeString kept = PathText(SettingFile().string() + ".damaged");
    EXPECT_EQ(Dialogs->Messages[0], TSandrelSetting::UnreadFileMessage + (u"\n" + PathText(SettingFile())) + u"\n\n" +
                                        TSandrelSetting::KeptAsMessage + u"\n" + kept);
    EXPECT_TRUE(Dialogs->Exceptions.empty());
    EXPECT_TRUE(Form->IsDropRegistered());
    EXPECT_EQ(Form->PageModeCombo->currentIndex(), 0);
    EXPECT_EQ(Dialogs->SaveRequests.size(), 1u) << "the command line is processed";

    Form->close();
    EXPECT_EQ(ReadFile(SettingFile()), SettingsText("page", "default", "none"));
    NewForm();
    Form->RunFormShow();
    EXPECT_TRUE(Dialogs->Messages.empty()) << "sound again";
    Form->close();
    EXPECT_EQ(ReadFile(kept.ToUtf8()), damaged) << "no save touches the damaged file";
}

// Every kind of damage, in either settings file: one message, the defaults,
// the file kept aside where no later save reaches it.
TEST_F(SettingsTest, EveryDamagedSettingsFileIsToldOnceAndKeptAside) {
    const std::string sound = "{\"mode\": \"page_thumbs\"}";
    const struct {
        const char* Name;
        bool Registry;  // else the JSON settings file
        std::string Bytes;
        uintmax_t SparseSize = 0;  // when set, the file is made this long
    } cases[] = {
        {"binary junk", false, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"a Latin-1 byte", false, "{\"mode\": \"page_thumbs\", \"x\": \"caf\xe9\"}"},
        {"UTF-16 text without its mark", false, Utf16LeBytes(PathText(sound))},
        {"beyond 16 MiB", false, sound, (uintmax_t{16} << 20) + 1},
        {"JSON that is no object", false, "[\"page_thumbs\"]"},
        {"a registry file of junk", true, std::string("\xff\xfe\0junk", 7)},
        {"a registry file beyond 16 MiB", true, "[HKEY_CURRENT_USER\\Software\\OrvikSoftware\\Sandrel]\n",
         (uintmax_t{16} << 20) + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        RemoveSavedState();
        GetSetting()->Save();
        const std::filesystem::path file = c.Registry ? RegistryFile() : SettingFile();
        WriteFile(file, c.Bytes);
        if (c.SparseSize) std::filesystem::resize_file(file, c.SparseSize);
        const uintmax_t size = std::filesystem::file_size(file);
        GetSetting()->PageMode = TViewPageMode(c.Registry ? 0 : 2);

        NewForm();
        Form->RunFormShow();
        ASSERT_EQ(Dialogs->Messages.size(), 1u);
        EXPECT_NE(Dialogs->Messages[0].Pos(PathText(file)), 0) << "names the file";
        EXPECT_TRUE(Dialogs->Exceptions.empty());
        EXPECT_TRUE(Form->IsDropRegistered());
        EXPECT_EQ(Form->PageModeCombo->currentIndex(), 0);
        Form->close();

        NewForm();
        Form->RunFormShow();
        EXPECT_TRUE(Dialogs->Messages.empty()) << "sound again";
        Form->close();
        const std::filesystem::path kept = file.string() + ".damaged";
        EXPECT_EQ(std::filesystem::file_size(kept), size);
        std::string start(c.Bytes.size(), '\0');
        std::ifstream(kept, std::ios::binary).read(start.data(), static_cast<std::streamsize>(start.size()));
        EXPECT_EQ(start, c.Bytes) << "two saves later";
    }
}

// A settings file that this user may not read (mode 0600 and owned by root
// after one run under sudo): the other file's values are read all the same,
// the user is told once, nothing is kept aside, the file is never written
// over, and the close tells nothing more.
TEST_F(SettingsTest, ASettingsFileThatMayNotBeReadIsToldOnceAndNeverWrittenOver) {
    const struct {
        const char* Name;
        bool Registry;  // else the JSON settings file
    } cases[] = {{"the registry file", true}, {"the values file", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        RemoveSavedState();
        NewForm();
        Form->move(140, 90);
        Form->show();
        SetLists(2, 5, 1);
        Form->close();
        const std::filesystem::path file = c.Registry ? RegistryFile() : SettingFile();
        const std::string before = ReadFile(file);

        ResetCodes();
        NewForm();
        {
            TFaultySystemCalls calls;
            calls.FailOnPath("Open", file.string(), EACCES);
            Form->RunFormShow();
            ASSERT_EQ(Dialogs->Messages.size(), 1u);
            EXPECT_EQ(Dialogs->Messages[0], TSandrelSetting::UnreadFileMessage + (u"\n" + PathText(file)) + u"\n\n" +
                                                TSandrelSetting::DeniedMessage);
            if (c.Registry) {
                EXPECT_EQ(Form->PageLayoutCombo->currentIndex(), 5) << "the values are read all the same";
            } else {
                EXPECT_EQ(Form->PageLayoutCombo->currentIndex(), 0) << "the defaults";
                EXPECT_EQ(Form->pos(), QPoint(140, 90)) << "the placement is read all the same";
            }
            SetLists(1, 2, 2);
            Form->close();
            EXPECT_EQ(Dialogs->Messages.size(), 1u) << "told once";
        }
        EXPECT_EQ(ReadFile(file), before) << "never written over";
        for (const std::filesystem::path& set : {file, std::filesystem::path(file).replace_extension(".bak")})
            EXPECT_FALSE(std::filesystem::exists(set.string() + ".damaged")) << set;
        if (c.Registry) {
            EXPECT_EQ(ReadFile(SettingFile()), SettingsText("page_outlines", "column", "right_to_left"))
                << "the values are saved all the same";
        }
    }
}

// The values file is read on its own: a registry file that is damaged (or
// holds no key of the program) never costs the values, and the next save
// keeps them.
TEST_F(SettingsTest, ADamagedRegistryFileNeverCostsTheValues) {
    SetLists(2, 5, 1);
    Form->close();
    WriteFile(RegistryFile(), "junk\n");

    ResetCodes();
    NewForm();
    Form->RunFormShow();
    EXPECT_EQ(Dialogs->Messages.size(), 1u);
    EXPECT_EQ(Form->PageLayoutCombo->currentIndex(), 5);
    Form->close();
    EXPECT_EQ(ReadFile(SettingFile()), SettingsText("page_thumbs", "page_two_cover", "left_to_right"));
    EXPECT_EQ(ReadFile(RegistryFile().string() + ".damaged"), "junk\n");
}

// A damaged settings file that cannot be kept aside, every kept name being
// taken, is never saved over, and the close tells nothing more.
TEST_F(SettingsTest, ADamagedFileThatCannotBeKeptAsideIsNeverSavedOver) {
    const struct {
        const char* Name;
        bool Registry;  // else the JSON settings file
    } cases[] = {{"the registry file", true}, {"the values file", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        RemoveSavedState();
        GetSetting()->Save();
        const std::filesystem::path file = c.Registry ? RegistryFile() : SettingFile();
        const std::string damaged = "damaged \x01 beyond repair";
        WriteFile(file, damaged);
        WriteFile(file.string() + ".damaged", "kept before");
        for (int n = 2; n <= 100; ++n) WriteFile(file.string() + ".damaged-" + std::to_string(n), "kept before");

        NewForm();
        Form->RunFormShow();
        ASSERT_EQ(Dialogs->Messages.size(), 1u);
        EXPECT_EQ(TextLines(Dialogs->Messages[0]).back(), TSandrelSetting::NotKeptMessage);
        Form->close();
        EXPECT_EQ(Dialogs->Messages.size(), 1u) << "told once";
        EXPECT_EQ(ReadFile(file), damaged);
        EXPECT_FALSE(std::filesystem::exists(file.string() + ".damaged-101"));
    }
}

// A settings file that cannot be saved at the close is named in the box,
// with why on the line below: the system call that failed and the system's
// words, or what the registry refused before saving.
TEST_F(SettingsTest, EachFileNotSavedAtTheCloseIsToldWithItsReason) {
    const std::string json = SettingFile().string();
    const std::string registry = RegistryFile().string();
    struct Unsaved {
        std::string File;
        std::string ReasonStart, ReasonEnd;
    };
    const struct {
        const char* Name;
        bool FirstRun;  // else both files were saved before
        std::function<void(TFaultySystemCalls&)> Fault;
        std::vector<Unsaved> Told;
    } cases[] = {
        {"the values file's rename",
         false,
         [&](TFaultySystemCalls& calls) { calls.FailOnPath("Rename", json, EIO); },
         {{json, "rename(\"", "\", \"" + json + "\"): Input/output error"}}},
        {"the registry file's rename as the key is made",
         true,
         [&](TFaultySystemCalls& calls) { calls.FailOnPath("Rename", registry, EIO); },
         {{registry, "rename(\"", "\", \"" + registry + "\"): Input/output error"}}},
        {"the registry file's rename as the placement is saved",
         false,
         [&](TFaultySystemCalls& calls) { calls.FailOnPath("Rename", registry, EIO); },
         {{registry, "rename(\"", "\", \"" + registry + "\"): Input/output error"}}},
        {"every fsync",
         false,
         [](TFaultySystemCalls& calls) { calls.FailAlways("FSync", EIO); },
         {{registry, "fsync(\"", "\"): Input/output error"}, {json, "fsync(\"", "\"): Input/output error"}}},
        {"the values file's folder, a file",
         false,
         [&](TFaultySystemCalls&) {
             std::filesystem::remove_all(SettingFile().parent_path());
             WriteFile(SettingFile().parent_path(), "in the way");
         },
         {{json, "open(\"", "\"): Not a directory"}}},
        {"the registry file's lock",
         false,
         [&](TFaultySystemCalls& calls) { calls.FailOnPath("Open", registry + ".lock", EACCES); },
         {{registry, "the registry file could not be locked: open(\"" + registry + ".lock\"): Permission denied", ""}}},
        {"the registry file, no longer readable",
         false,
         [&](TFaultySystemCalls& calls) { calls.FailOnPath("Open", registry, EACCES); },
         {{registry, "the registry file may not be read by this user, so it is left as it is", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        RemoveSavedState();
        NewForm();
        if (!c.FirstRun) {
            Form->close();
            NewForm();
        }
        ASSERT_EQ(std::filesystem::exists(registry), !c.FirstRun);
        {
            TFaultySystemCalls calls;
            c.Fault(calls);
            Form->close();
        }
        if (std::filesystem::is_regular_file(SettingFile().parent_path()))
            std::filesystem::remove(SettingFile().parent_path());  // the file in the folder's place
        ASSERT_EQ(Dialogs->Messages.size(), 1u);
        const std::vector<UnicodeString> lines = TextLines(Dialogs->Messages[0]);
        ASSERT_EQ(lines.size(), 1 + 2 * c.Told.size()) << Dialogs->Messages[0].ToUtf8();
        EXPECT_EQ(lines[0], u"設定を保存できませんでした");
        for (size_t i = 0; i < c.Told.size(); ++i) {
            EXPECT_EQ(lines[1 + 2 * i], PathText(c.Told[i].File));
            const std::string reason = lines[2 + 2 * i].ToUtf8();
            EXPECT_TRUE(reason.starts_with(c.Told[i].ReasonStart) && reason.ends_with(c.Told[i].ReasonEnd)) << reason;
        }
    }
}

}  // namespace
}  // namespace apptest
