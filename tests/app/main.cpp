// The tool's tests run against a QApplication (offscreen) and the tool's
// application object, with the per-user folders in a fresh temporary home.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/Application.h"

int main(int argc, char** argv) {
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("sandrel-app-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home / "Documents");
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    ::setenv("XDG_DOCUMENTS_DIR", (home / "Documents").c_str(), 1);
    // The tests start from a missing registry now and then; a file of this
    // process's own keeps parallel test processes apart.
    ::setenv("SANDREL_REGISTRY_FILE", (home / "registry.reg").c_str(), 1);

    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    QApplication qt(argc, argv);
    TApplication application;
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}
