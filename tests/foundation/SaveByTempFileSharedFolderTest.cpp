// The safe save in folders that others use too: a folder with the sticky bit
// (as /tmp) that holds other users' files, and a folder that one save made
// while another save writes into it.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/SaveByTempFile.h"
#include "tests/foundation/SaveTestFolder.h"
#include "tests/platform/FaultySystemCalls.h"

namespace fs = std::filesystem;
using orvik::TSaveByTempFile;

namespace {

class SaveByTempFileSharedFolderTest : public TSaveTestFolder {
protected:
    // A save of content over target that Commit may refuse: its result and
    // the reason it gave.
    struct TOutcome {
        bool Saved = false;
        std::string Reason;
    };
    TOutcome Save(const std::string& target, const std::string& content) const {
        TSaveByTempFile save;
        TOutcome outcome;
        if (save.Prepare(Path(target), false)) {
            TMemoryStream stream;
            stream.Write(content.data(), static_cast<int64_t>(content.size()));
            stream.SaveToFile(save.TempFile);
            outcome.Saved = save.Commit(true);
        }
        outcome.Reason = save.GetFailureReason().ToUtf8();
        if (!outcome.Saved) save.Abort();
        return outcome;
    }
};

// Where the rule of sticky folders would refuse the switch's renames: which
// files belong to another user, and whether the save can go ahead.
struct TStickyCase {
    const char* name;
    std::vector<std::string> foreign;
    bool saves;
};
const TStickyCase kStickyCases[] = {
    {"another user's file", {"x.txt"}, false},
    {"another user's older backup", {"x.bak"}, false},
    {"own files", {}, true},
};

// The kernel lets anyone with write access link another user's file in a
// sticky folder, but not rename it or remove the link again: the save
// refuses before it makes any name, says why, and leaves the folder exactly
// as it was.
TEST_F(SaveByTempFileSharedFolderTest, AnotherUsersFileInAStickyFolderIsRefusedWithoutLeftovers) {
    for (const TStickyCase& c : kStickyCases) {
        SCOPED_TRACE(c.name);
        Reset();
        Write("x.txt", "original", 0666);
        Write("x.bak", "older", 0666);
        const auto before = Snapshot();
        TOutcome outcome;
        {
            TFaultySystemCalls faults;
            std::vector<std::string> foreign;
            for (const std::string& name : c.foreign) foreign.push_back(Native(name));
            faults.ActAsStickyFolder(dir_.string(), foreign);
            outcome = Save("x.txt", "new");
        }
        EXPECT_EQ(outcome.Saved, c.saves) << outcome.Reason;
        if (c.saves) {
            EXPECT_EQ(Read("x.txt"), "new");
            EXPECT_EQ(Read("x.bak"), "original");
            EXPECT_EQ(Names(), (std::vector<std::string>{"x.bak", "x.txt"}));
            continue;
        }
        EXPECT_EQ(Snapshot(), before);
        EXPECT_NE(outcome.Reason.find(Native(c.foreign.front())), std::string::npos) << outcome.Reason;
        EXPECT_NE(outcome.Reason.find("another user"), std::string::npos) << outcome.Reason;
        EXPECT_NE(outcome.Reason.find("sticky"), std::string::npos) << outcome.Reason;
    }
}

// The same in a real sticky folder, saved by the user nobody, where the
// tests run as root.
TEST_F(SaveByTempFileSharedFolderTest, AnotherUsersFileInARealStickyFolder) {
    const passwd* nobody = getpwnam("nobody");
    if (geteuid() != 0 || nobody == nullptr || nobody->pw_uid == 0) GTEST_SKIP() << "needs root and the user nobody";
    const uid_t saver = nobody->pw_uid;
    const gid_t saverGroup = nobody->pw_gid;
    const uid_t other = saver == 4243 ? 4244 : 4243;
    // The saver must reach the folder inside the test's own.
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    for (const TStickyCase& c : kStickyCases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ / "shared");
        fs::create_directories(dir_ / "shared");
        ASSERT_EQ(chmod((dir_ / "shared").c_str(), 01777), 0);
        for (const char* name : {"x.txt", "x.bak"}) {
            Write(std::string("shared/") + name, name == std::string("x.txt") ? "original" : "older", 0666);
            const bool foreign = std::find(c.foreign.begin(), c.foreign.end(), name) != c.foreign.end();
            ASSERT_EQ(chown(Native(std::string("shared/") + name).c_str(), foreign ? other : saver, saverGroup), 0);
        }
        const auto before = Snapshot();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (setgid(saverGroup) != 0 || setuid(saver) != 0) _exit(3);
            const TOutcome outcome = Save("shared/x.txt", "new");
            _exit(outcome.Saved ? 0 : outcome.Reason.find("sticky") != std::string::npos ? 1 : 2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.saves ? 0 : 1);
        if (c.saves) {
            EXPECT_EQ(Read("shared/x.txt"), "new");
            EXPECT_EQ(Read("shared/x.bak"), "original");
            EXPECT_EQ(Status("shared/x.txt").st_uid, saver);
        } else {
            EXPECT_EQ(Snapshot(), before);
        }
    }
}

// FAT through FUSE: no unnamed files, no RENAME_NOREPLACE, no hard links.
const std::map<std::string, int> kFat = {
    {"OpenTemporary", EOPNOTSUPP}, {"RenameAt2", EINVAL}, {"Link", EPERM}, {"LinkAt", EPERM}};

// A save that made a folder and then fails removes it only when no other
// save uses it. rmdir does not see another save's unnamed file in it, so the
// failure is interleaved at every system call of a second save into that
// folder: the second save always succeeds, and nothing else is left.
TEST_F(SaveByTempFileSharedFolderTest, AFolderMadeByAFailedSaveGoesOnlyWhenNoSaveUsesIt) {
    const std::pair<const char*, std::map<std::string, int>> roads[] = {
        {"unnamed file", {}}, {"named file", {{"OpenTemporary", EOPNOTSUPP}}}, {"FAT", kFat}};
    for (const auto& [road, missingCalls] : roads) {
        const std::map<std::string, int>& missing = missingCalls;
        // The second save's calls, counted from after the first one's Prepare;
        // -1 for a run without interleaving.
        const auto run = [&](int failAtCall) {
            Reset();
            TFaultySystemCalls faults;
            for (const auto& [call, error] : missing) faults.FailAlways(call, error);
            TSaveByTempFile failing;
            EXPECT_TRUE(failing.Prepare(Path("new/a.txt"), false));
            const int start = faults.Calls();
            if (failAtCall >= 0) faults.AtCall(start + failAtCall, [&] { failing.Abort(); });
            EXPECT_TRUE(SaveWith("new/b.txt", "b", true));
            const int calls = faults.Calls() - start;
            failing.Abort();
            EXPECT_EQ(Read("new/b.txt"), "b");
            EXPECT_EQ(Names(), (std::vector<std::string>{"new", "new/b.txt"}));
            return calls;
        };
        const int calls = run(-1);
        for (int call = 0; call < calls; ++call) {
            SCOPED_TRACE(std::string(road) + ", the first save failing at call " + std::to_string(call));
            run(call);
        }
    }
}

}  // namespace
