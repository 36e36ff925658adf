#pragma once
// A main window with scripted dialogs, fresh settings (first run: no
// registry file, no settings file, all codes 0) and an empty command line.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "AppTestSupport.h"
#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/SandrelMainFrm.h"
#include "app/SandrelSetting.h"
#include "platform/SettingsFiles.h"

namespace apptest {

class MainFormFixture : public ::testing::Test {
protected:
    void SetUp() override {
        RemoveSavedState();
        // The one settings object forgets what another test's files were:
        // nothing is there to be read.
        GetSetting()->Load();
        TSettingsFiles::TakeNotices();  // none left over from another test
        ResetCodes();
        SetCommandLineArguments({});
        NewForm();
    }

    void TearDown() override {
        Form.reset();
        Application->MainForm = nullptr;
    }

    // A new window, as at the next start of the program.
    void NewForm() {
        Form.reset();
        Dialogs = std::make_shared<TFakeDialogs>();
        Form = std::make_unique<TSandrelMainForm>(nullptr, Dialogs);
        Application->MainForm = Form.get();
    }

    static void ResetCodes() {
        TSandrelSetting* setting = GetSetting();
        setting->PageMode = TViewPageMode(0);
        setting->PageLayout = TViewPageLayout(0);
        setting->Direction = TViewDirection(0);
    }

    static std::filesystem::path SettingFile() { return GetSetting()->GetSettingFilePath().ToUtf8(); }

    static std::filesystem::path RegistryFile() {
        const char* path = std::getenv("SANDREL_REGISTRY_FILE");
        return path ? path : "";
    }

    // Both settings files, their backups and the damaged files kept of them.
    static void RemoveSavedState() {
        for (const std::filesystem::path& file : {SettingFile(), RegistryFile()}) {
            if (file.empty()) continue;
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
            std::filesystem::remove(std::filesystem::path(file).replace_extension(".bak"), ignored);
            for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), ignored))
                if (entry.path().filename().string().starts_with(file.filename().string() + ".damaged"))
                    std::filesystem::remove(entry.path(), ignored);
        }
    }

    TStringList Paths(std::initializer_list<std::filesystem::path> paths) {
        TStringList list;
        for (const auto& path : paths) list.Add(PathText(path));
        return list;
    }

    // Runs the event loop until done() holds, at most a minute; false when
    // it still does not.
    static bool RunEventsUntil(const std::function<bool()>& done) {
        QTimer wake;  // wakes the loop now and then, should nothing else
        wake.start(10);
        const QDeadlineTimer deadline(60000);
        while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return done();
    }

    // Runs the event loop until the window's batch has ended.
    void WaitUntilIdle() {
        ASSERT_TRUE(RunEventsUntil([this] { return !Form->IsBusy(); })) << "the batch did not end";
    }

    // ProcessFiles, run to the end of its batch.
    bool RunBatch(TStringList& paths) {
        const bool started = Form->ProcessFiles(&paths);
        WaitUntilIdle();
        return started;
    }

    void SetLists(int mode, int layout, int direction) {
        Form->PageModeCombo->setCurrentIndex(mode);
        Form->PageLayoutCombo->setCurrentIndex(layout);
        Form->ViewDirectionCombo->setCurrentIndex(direction);
    }

    std::shared_ptr<TFakeDialogs> Dialogs;
    std::unique_ptr<TSandrelMainForm> Form;
    TTempFolder Folder;
};

}  // namespace apptest
