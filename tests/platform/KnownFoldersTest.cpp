/*
 * Tests of the functions that find the user's config and documents folders and the program's own
 * file. The first test points HOME at a fresh temporary folder through Environment, which restores
 * every variable it touched when the test ends. It then checks the XDG rules against that folder
 * and user-dirs.dirs lines written into it. The second test checks that an override of the program
 * path holds until it is cleared.
 */
#include "platform/KnownFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Sets environment variables for one test and puts them back afterwards.
class Environment {
public:
    // The old value is recorded before the change; an unset variable is kept as nullopt so that it
    // can be unset again.
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~Environment() {
        // Restoring from the newest entry back means a variable set twice ends with the value it
        // had before the first Set.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace

TEST(KnownFolders, ConfigAndDocumentsFollowTheXdgRules) {
    // mkdtemp replaces the XXXXXX in place, which is why the pattern is a mutable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "sandrel-known-folders-XXXXXX").string();
    const std::filesystem::path home = mkdtemp(pattern.data());
    // The config folder's name is no UTF-8: it is kept as its bytes.
    const std::filesystem::path cfg = home / "cfg\xE9";
    std::filesystem::create_directories(cfg);
    Environment environment;
    environment.Set("HOME", home.c_str());
    // With no XDG_CONFIG_HOME, the config folder is $HOME/.config and the documents folder is
    // $HOME/Documents.
    environment.Set("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(GetRoamingAppDataFolder(), UnicodeString::FromUtf8(home.string() + "/.config"));
    EXPECT_EQ(GetDocumentsFolder(), UnicodeString::FromUtf8(home.string() + "/Documents"));
    // A relative XDG_CONFIG_HOME is ignored, just as if it were unset.
    environment.Set("XDG_CONFIG_HOME", "relative/ignored");
    EXPECT_EQ(GetRoamingAppDataFolder(), UnicodeString::FromUtf8(home.string() + "/.config"));

    const std::string config = cfg.string();
    environment.Set("XDG_CONFIG_HOME", config.c_str());
    // FromFileName carries the non-UTF-8 byte of the folder name through unchanged.
    EXPECT_EQ(GetRoamingAppDataFolder(), UnicodeString::FromFileName(config));
    // These cases check that $HOME is expanded, spaces around "=" and escaped quotes are accepted,
    // and the byte 0xE9 is kept. Comment lines, relative paths and other keys fall back to
    // $HOME/Documents.
    const struct {
        const char* line;
        std::string expected;
    } cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"", home.string() + "/Dokumente"},
        {"  XDG_DOCUMENTS_DIR = \"/data/My \\\"Docs\\\"\"", "/data/My \"Docs\""},
        {"# XDG_DOCUMENTS_DIR=\"/commented\"", home.string() + "/Documents"},
        {"XDG_DOCUMENTS_DIR=\"relative\"", home.string() + "/Documents"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"", home.string() + "/Documents"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente \xE9\"", home.string() + "/Dokumente \xE9"},
    };
    for (const auto& c : cases) {
        // Each case rewrites user-dirs.dirs in the folder that XDG_CONFIG_HOME now names.
        std::ofstream(cfg / "user-dirs.dirs") << "# written by a test\n" << c.line << "\n";
        EXPECT_EQ(GetDocumentsFolder(), UnicodeString::FromFileName(c.expected)) << c.line;
    }
    std::filesystem::remove_all(home);
}

TEST(KnownFolders, ProgramFileIsTheRunningOneUnlessOverridden) {
    // Without an override, the path is where /proc/self/exe points.
    EXPECT_EQ(GetProgramFilePath(), UnicodeString::FromUtf8(std::filesystem::read_symlink("/proc/self/exe").string()));
    OverrideProgramFilePath(u"/opt/sandrel/sandrel");
    EXPECT_EQ(GetProgramFilePath(), u"/opt/sandrel/sandrel");
    // An empty override is cleared, so the running program's path comes back.
    OverrideProgramFilePath(u"");
    EXPECT_NE(GetProgramFilePath(), u"/opt/sandrel/sandrel");
}
