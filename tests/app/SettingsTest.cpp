// The settings kept between runs: the JSON file's exact bytes, how its
// values are read, closing the window, and a settings file that is not JSON.

#include <gtest/gtest.h>

#include <QApplication>

#include "MainFormFixture.h"
#include "services/Drop.h"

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
    GetSetting()->Save();
    EXPECT_EQ(ReadFile(SettingFile()), SettingsText("page_thumbs", "default", "none"));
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

TEST_F(SettingsTest, WithoutTheRegistryKeyNothingIsRead) {
    WriteFile(SettingFile(), R"({"mode": "page_thumbs"})");
    GetSetting()->Load();
    EXPECT_EQ(static_cast<uint32_t>(GetSetting()->PageMode), 0u);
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
    EXPECT_TRUE(Dialogs->Exceptions.empty()) << "shown once the window is on screen";
    QApplication::processEvents();
    EXPECT_EQ(Dialogs->Exceptions.size(), 1u);
    EXPECT_FALSE(Form->IsDropRegistered()) << "the start ends at the failed load";
    EXPECT_EQ(Form->pos(), QPoint(140, 90)) << "the placement was restored before the file was read";
}

TEST_F(SettingsTest, ASettingsFileThatIsNotJsonStopsTheStartButNotTheNextOne) {
    const std::filesystem::path pdf = Folder / "a.pdf";
    WriteFile(pdf, MinimalPdf());
    SetCommandLineArguments({PathText(pdf)});
    GetSetting()->Save();
    WriteFile(SettingFile(), "{\"mode\": \"page_thumbs\", \"layout\": oops");

    Form->RunFormShow();
    EXPECT_EQ(Dialogs->Exceptions.size(), 1u);
    EXPECT_FALSE(Form->IsDropRegistered());
    EXPECT_EQ(Form->PageModeCombo->currentIndex(), 0);
    EXPECT_TRUE(Dialogs->SaveRequests.empty()) << "the command line is not processed";

    Form->close();
    EXPECT_EQ(ReadFile(SettingFile()), SettingsText("page", "default", "none"));
    EXPECT_EQ(ReadFile(std::filesystem::path(SettingFile()).replace_extension(".bak")),
              "{\"mode\": \"page_thumbs\", \"layout\": oops");

    NewForm();
    Form->RunFormShow();
    EXPECT_TRUE(Dialogs->Exceptions.empty());
    EXPECT_TRUE(Form->IsDropRegistered());
    EXPECT_EQ(Dialogs->SaveRequests.size(), 1u);
}

}  // namespace
}  // namespace apptest
