// A save killed at any instant: the target's name always holds a whole
// version, the original survives under its name or as the backup, and the
// next save of the target leaves nothing else in the folder. Also what that
// next save removes, and what it leaves alone.

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "foundation/SaveByTempFile.h"
#include "tests/foundation/SaveTestFolder.h"
#include "tests/platform/FaultySystemCalls.h"

namespace fs = std::filesystem;

namespace {

class SaveByTempFileKillTest : public TSaveTestFolder {};

// FAT through FUSE: no unnamed files, no RENAME_NOREPLACE, no hard links.
const std::map<std::string, int> kFat = {
    {"OpenTemporary", EOPNOTSUPP}, {"RenameAt2", EINVAL}, {"Link", EPERM}, {"LinkAt", EPERM}};

TEST_F(SaveByTempFileKillTest, ASaveKilledAtEveryCallLosesNothingAndLeavesNothing) {
    struct Road {
        const char* name;
        std::map<std::string, int> missing;
    };
    const Road roads[] = {{"unnamed file, hard links", {}},
                          {"FAT: named file, no hard links", kFat},
                          {"no further hard link (EMLINK): names exchanged", {{"Link", EMLINK}}}};
    for (const Road& road : roads) {
        for (const bool olderBackup : {false, true}) {
            for (const bool makeBackup : {true, false}) {
                SCOPED_TRACE(std::string(road.name) + (olderBackup ? ", an older backup" : ", no older backup") +
                             (makeBackup ? ", backup made" : ", no backup made"));
                const auto reset = [&] {
                    Reset();
                    Write("x.txt", "original", 0640);
                    if (olderBackup) Write("x.bak", "older");
                };
                int calls = 0;
                {
                    reset();
                    TFaultySystemCalls faults;
                    for (const auto& [call, error] : road.missing) faults.FailAlways(call, error);
                    ASSERT_TRUE(SaveWith("x.txt", "new", makeBackup));
                    calls = faults.Calls();
                }
                for (int call = 0; call < calls; ++call) {
                    SCOPED_TRACE("killed at call " + std::to_string(call));
                    reset();
                    const pid_t child = fork();
                    ASSERT_GE(child, 0);
                    if (child == 0) {
                        TFaultySystemCalls faults;
                        for (const auto& [missing, error] : road.missing) faults.FailAlways(missing, error);
                        faults.KillAtCall(call);
                        SaveWith("x.txt", "new", makeBackup);
                        _exit(0);
                    }
                    int status = 0;
                    ASSERT_EQ(waitpid(child, &status, 0), child);
                    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
                    const std::string target = Read("x.txt");
                    const std::string backup = fs::exists(dir_ / "x.bak") ? Read("x.bak") : "(none)";
                    ASSERT_TRUE(target == "original" || target == "new") << target;
                    if (makeBackup) {
                        EXPECT_TRUE(target == "original" || backup == "original") << "the original is lost";
                        EXPECT_TRUE(backup == (olderBackup ? "older" : "(none)") || backup == "original") << backup;
                    } else {
                        EXPECT_EQ(backup, olderBackup ? "older" : "(none)");
                    }
                    // The next save of the target clears what the killed one left.
                    {
                        TFaultySystemCalls faults;
                        for (const auto& [missing, error] : road.missing) faults.FailAlways(missing, error);
                        ASSERT_TRUE(SaveWith("x.txt", "newer", makeBackup));
                    }
                    EXPECT_EQ(Read("x.txt"), "newer");
                    const std::vector<std::string> expected = olderBackup || makeBackup
                                                                  ? std::vector<std::string>{"x.bak", "x.txt"}
                                                                  : std::vector<std::string>{"x.txt"};
                    EXPECT_EQ(Names(), expected);
                }
            }
        }
    }
}

// A save removes the files that an interrupted save of the same target
// left, and nothing else: not another target's, not another prefix's, not
// one that a living saver holds locked, not what merely looks alike.
TEST_F(SaveByTempFileKillTest, ASaveRemovesOnlyWhatDeadSaversOfItsTargetLeft) {
    struct Case {
        const char* name;
        std::string file;
        bool removed;
    };
    const Case cases[] = {
        {"a dead saver's", ".x.txt.OV~a1B2c3", true},
        {"another dead saver's", ".x.txt.OV~ZZZZZZ", true},
        {"another target's", ".y.txt.OV~a1B2c3", false},
        {"another prefix's", ".x.txt.AB~a1B2c3", false},
        {"a name without the leading point", "x.txt.OV~a1B2c3", false},
        {"a random part too short", ".x.txt.OV~a1B2c", false},
        {"a random part too long", ".x.txt.OV~a1B2c34", false},
        {"a random part not of letters and digits", ".x.txt.OV~a1B2c-", false},
        {"the backup's own pattern", ".x.bak.OV~a1B2c3", false},
    };
    Write("x.txt", "original");
    for (const Case& c : cases) Write(c.file, c.name);
    // A saver of the same target that still lives holds its file locked.
    Write(".x.txt.OV~living", "a living saver's");
    const int living = open(Native(".x.txt.OV~living").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(living, 0);
    ASSERT_EQ(flock(living, LOCK_EX), 0);
    fs::create_directories(dir_ / ".x.txt.OV~folder");

    ASSERT_TRUE(SaveText("x.txt", "new"));
    for (const Case& c : cases) EXPECT_EQ(fs::exists(dir_ / c.file), !c.removed) << c.name;
    EXPECT_TRUE(fs::exists(dir_ / ".x.txt.OV~living")) << "a living saver's file";
    EXPECT_TRUE(fs::is_directory(dir_ / ".x.txt.OV~folder")) << "a folder";
    close(living);
}

}  // namespace
