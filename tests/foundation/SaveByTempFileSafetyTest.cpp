// The safe save as users meet it: private, group and read-only files, links,
// names in the way, files changed behind the save's back, two savers at once,
// and every system call of a save failing in turn.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <barrier>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "foundation/SaveByTempFile.h"
#include "platform/PlainFile.h"
#include "platform/SysUtils.h"
#include "tests/platform/FaultySystemCalls.h"

namespace fs = std::filesystem;
using orvik::TSaveByTempFile;

namespace {

class SaveByTempFileSafetyTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "sandrel-safe-save-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    UnicodeString Path(const std::string& name) const { return UnicodeString::FromUtf8((dir_ / name).string()); }
    void Write(const std::string& name, const std::string& content, mode_t mode = 0644) const {
        fs::create_directories((dir_ / name).parent_path());
        std::ofstream(dir_ / name, std::ios::binary | std::ios::trunc) << content;
        chmod((dir_ / name).c_str(), mode);
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    struct stat Status(const std::string& name) const {
        struct stat info {};
        EXPECT_EQ(lstat((dir_ / name).c_str(), &info), 0) << name;
        return info;
    }
    mode_t Mode(const std::string& name) const { return Status(name).st_mode & 07777; }
    // Every entry below the folder: kind, mode, group, content or link text,
    // and with inodes which file it is.
    std::map<std::string, std::string> Snapshot(bool inodes = true) const {
        std::map<std::string, std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
            const std::string name = entry.path().lexically_relative(dir_).string();
            const struct stat info = Status(name);
            std::string text = std::to_string(info.st_mode) + " " + std::to_string(info.st_gid);
            if (inodes) text += " #" + std::to_string(info.st_ino);
            if (S_ISREG(info.st_mode)) text += " " + Read(name);
            if (S_ISLNK(info.st_mode)) text += " -> " + fs::read_symlink(entry.path()).string();
            entries[name] = text;
        }
        return entries;
    }
    static std::vector<std::string> Names(const std::map<std::string, std::string>& snapshot) {
        std::vector<std::string> names;
        for (const auto& [name, text] : snapshot) names.push_back(name);
        return names;
    }
    bool SaveText(const std::string& target, const std::string& content) const {
        TMemoryStream stream;
        stream.Write(content.data(), static_cast<int64_t>(content.size()));
        return TSaveByTempFile::SaveStream(Path(target), &stream);
    }

    fs::path dir_;
};

mode_t CurrentUmask() {
    const mode_t mask = umask(022);
    umask(mask);
    return mask;
}

// A group other than the process's own that it may give its files: any for
// root, else a supplementary one; 0 when there is none.
gid_t OtherGroup() {
    if (geteuid() == 0) return getegid() == 4242 ? 4243 : 4242;
    gid_t groups[256];
    const int count = getgroups(256, groups);
    for (int i = 0; i < count; ++i)
        if (groups[i] != getegid()) return groups[i];
    return 0;
}

// Each target saved through SaveStream (the settings file's and every text
// file's road): what must hold after a save that succeeds, and that a save
// that fails changes nothing at all.
TEST_F(SaveByTempFileSafetyTest, TargetsAsUsersHaveThem) {
    struct Case {
        const char* name;
        std::function<std::string()> setup;  // the path to save to; "" to skip
        bool saves;
        std::function<void()> check;  // after a save that succeeds
    };
    const gid_t group = OtherGroup();
    const Case cases[] = {
        {"private 0600",
         [&] {
             Write("x.txt", "old", 0600);
             return "x.txt";
         },
         true,
         [&] {
             EXPECT_EQ(Mode("x.txt"), 0600u);
             EXPECT_EQ(Read("x.bak"), "old");
             EXPECT_EQ(Names(Snapshot()), (std::vector<std::string>{"x.bak", "x.txt"}));
         }},
        {"0640 with a group",
         [&] {
             if (group == 0) return "";
             Write("x.txt", "old", 0640);
             EXPECT_EQ(chown((dir_ / "x.txt").c_str(), static_cast<uid_t>(-1), group), 0);
             return "x.txt";
         },
         true,
         [&] {
             EXPECT_EQ(Mode("x.txt"), 0640u);
             EXPECT_EQ(Status("x.txt").st_gid, group);
         }},
        {"read-only 0444",
         [&] {
             Write("x.txt", "old", 0444);
             return "x.txt";
         },
         true, [&] { EXPECT_EQ(Mode("x.txt"), 0444u); }},
        {"another user's file, saved by root",
         [&] {
             if (geteuid() != 0) return "";
             Write("x.txt", "old", 0600);
             EXPECT_EQ(chown((dir_ / "x.txt").c_str(), 4242, 4242), 0);
             return "x.txt";
         },
         true,
         [&] {
             EXPECT_EQ(Status("x.txt").st_uid, 4242u);
             EXPECT_EQ(Status("x.txt").st_gid, 4242u);
             EXPECT_EQ(Mode("x.txt"), 0600u);
         }},
        {"new file", [&] { return "sub/x.txt"; }, true,
         [&] {
             EXPECT_EQ(Mode("sub/x.txt"), 0666u & ~CurrentUmask());
             EXPECT_EQ(Names(Snapshot()), (std::vector<std::string>{"sub", "sub/x.txt"}));
         }},
        {"link into another folder",
         [&] {
             Write("other/x.txt", "old", 0640);
             fs::create_directories(dir_ / "main");
             fs::create_symlink("../other/x.txt", dir_ / "main/link.txt");
             return "main/link.txt";
         },
         true,
         [&] {
             EXPECT_EQ(fs::read_symlink(dir_ / "main/link.txt"), "../other/x.txt");
             EXPECT_EQ(Read("other/x.txt"), "new");
             EXPECT_EQ(Mode("other/x.txt"), 0640u);
             EXPECT_EQ(Read("other/x.bak"), "old");
             EXPECT_EQ(Names(Snapshot()),
                       (std::vector<std::string>{"main", "main/link.txt", "other", "other/x.bak", "other/x.txt"}));
         }},
        {"chain of links, absolute and relative",
         [&] {
             Write("other/x.txt", "old");
             fs::create_directories(dir_ / "main");
             fs::create_symlink("../other/x.txt", dir_ / "main/second");
             fs::create_symlink(dir_ / "main/second", dir_ / "main/first");
             return "main/first";
         },
         true,
         [&] {
             EXPECT_TRUE(fs::is_symlink(dir_ / "main/first"));
             EXPECT_TRUE(fs::is_symlink(dir_ / "main/second"));
             EXPECT_EQ(Read("other/x.txt"), "new");
             EXPECT_EQ(Read("other/x.bak"), "old");
         }},
        {"dangling link",
         [&] {
             fs::create_directories(dir_ / "main");
             fs::create_symlink("../other/missing.txt", dir_ / "main/link.txt");
             return "main/link.txt";
         },
         false, nullptr},
        {"a .bak folder in the way",
         [&] {
             Write("x.txt", "old");
             Write("x.bak/inside", "kept");
             return "x.txt";
         },
         false, nullptr},
        {"target named x.bak",
         [&] {
             Write("x.bak", "old");
             return "x.bak";
         },
         true,
         [&] {
             EXPECT_EQ(Read("x.bak"), "new");
             EXPECT_EQ(Read("x.bak.bak"), "old");
             EXPECT_EQ(Names(Snapshot()), (std::vector<std::string>{"x.bak", "x.bak.bak"}));
         }},
        {"a FIFO as target",
         [&] {
             EXPECT_EQ(mkfifo((dir_ / "x.txt").c_str(), 0600), 0);
             return "x.txt";
         },
         false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const std::string target = c.setup();
        if (target.empty()) continue;
        const auto before = Snapshot();
        ASSERT_EQ(SaveText(target, "new"), c.saves);
        if (!c.saves) {
            EXPECT_EQ(Snapshot(), before) << "a failed save changes nothing";
            continue;
        }
        EXPECT_EQ(Read(fs::canonical(dir_ / target).lexically_relative(dir_).string()), "new");
        c.check();
    }
}

// A file changed by another program after the save started (appended to, or
// replaced by that program's own save by rename) is never overwritten.
TEST_F(SaveByTempFileSafetyTest, AFileChangedBehindTheSaveIsLeftAlone) {
    const std::function<void()> changes[] = {
        [&] { std::ofstream(dir_ / "x.txt", std::ios::binary | std::ios::app) << " appended"; },
        [&] {
            Write("other.tmp", "their version");
            fs::rename(dir_ / "other.tmp", dir_ / "x.txt");
        },
        [&] { fs::remove(dir_ / "x.txt"); },
    };
    for (const auto& change : changes) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Write("x.txt", "old");
        TSaveByTempFile save;
        ASSERT_TRUE(save.Prepare(Path("x.txt"), false));
        std::ofstream(save.TempFile.ToUtf8()) << "new";
        change();
        auto changed = Snapshot();
        changed.erase(ExtractFileName(save.TempFile).ToUtf8());
        EXPECT_FALSE(save.Commit(true));
        save.Abort();
        EXPECT_EQ(Snapshot(), changed);
    }
    // Changed between loading and the start of the save: the loaded identity
    // decides, also when the target is named through a link.
    Write("x.txt", "old");
    fs::create_symlink("x.txt", dir_ / "link");
    struct stat loaded {};
    ASSERT_EQ(stat((dir_ / "x.txt").c_str(), &loaded), 0);
    Write("other.tmp", "their version");
    fs::rename(dir_ / "other.tmp", dir_ / "x.txt");
    TSaveByTempFile save;
    save.SetLoadedFile(Path("x.txt"), TFileIdentity::Of(loaded));
    ASSERT_TRUE(save.Prepare(Path("link"), false));
    std::ofstream(save.TempFile.ToUtf8()) << "new";
    EXPECT_FALSE(save.Commit(true));
    save.Abort();
    EXPECT_EQ(Read("x.txt"), "their version");
    EXPECT_FALSE(fs::exists(dir_ / "x.bak"));
}

// Two savers of one file, both started from the original: one wins, the
// other fails, and the original is the backup, whatever the interleaving.
TEST_F(SaveByTempFileSafetyTest, TwoSaversAtOnceNeverLoseTheOriginal) {
    for (int round = 0; round < 100; ++round) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Write("x.txt", "original");
        std::barrier ready(2);
        bool saved[2] = {false, false};
        const auto saver = [&](int who) {
            TSaveByTempFile save;
            const bool prepared = save.Prepare(Path("x.txt"), false);
            if (prepared) std::ofstream(save.TempFile.ToUtf8()) << "saver " << who;
            ready.arrive_and_wait();
            saved[who] = prepared && save.Commit(true);
            if (!saved[who]) save.Abort();
        };
        std::thread first(saver, 0);
        std::thread second(saver, 1);
        first.join();
        second.join();
        ASSERT_NE(saved[0], saved[1]) << "round " << round;
        ASSERT_EQ(Read("x.bak"), "original") << "round " << round;
        ASSERT_EQ(Read("x.txt"), saved[0] ? "saver 0" : "saver 1");
        ASSERT_EQ(Names(Snapshot()), (std::vector<std::string>{"x.bak", "x.txt"}));
    }
}

// Every system call of a save fails in turn, on every kind of file system:
// the save either succeeds completely or reports failure with the folder
// exactly as it was; the original is never lost and nothing is left behind.
TEST_F(SaveByTempFileSafetyTest, EverySystemCallOfASaveFailingInTurn) {
    struct Scenario {
        const char* name;
        bool target;
        bool olderBackup;
        bool makeBackup;
        std::map<std::string, int> missing;
    };
    const Scenario scenarios[] = {
        {"replace and keep the backup", true, true, true, {}},
        {"new file", false, false, true, {}},
        {"replace without backup", true, false, false, {}},
        {"no RENAME_NOREPLACE (network mount)", true, true, true, {{"RenameAt2", EINVAL}}},
        {"no RENAME_NOREPLACE, no hard links (vfat)", true, true, true, {{"RenameAt2", EINVAL}, {"Link", EPERM}}},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        const auto reset = [&] {
            fs::remove_all(dir_);
            fs::create_directories(dir_);
            if (scenario.target) Write("x.txt", "original", 0640);
            if (scenario.olderBackup) Write("x.bak", "older");
        };
        const auto save = [&] {
            TMemoryStream stream;
            stream.Write("new", 3);
            if (scenario.makeBackup) return TSaveByTempFile::SaveStream(Path("x.txt"), &stream);
            TSaveByTempFile saver;
            if (!saver.Prepare(Path("x.txt"), false)) return false;
            try {
                stream.SaveToFile(saver.TempFile);
            } catch (...) {
                saver.Abort();
                return false;
            }
            if (saver.Commit(false)) return true;
            saver.Abort();
            return false;
        };
        std::map<std::string, std::string> expected;
        std::vector<std::string> calls;
        {
            reset();
            TFaultySystemCalls faults;
            for (const auto& [call, error] : scenario.missing) faults.FailAlways(call, error);
            ASSERT_TRUE(save());
            calls = faults.Log();
            expected = Snapshot(false);
            // Without hard links the switch takes the checked plain rename.
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "Rename") > 0, scenario.missing.count("Link") > 0);
            EXPECT_EQ(Read("x.txt"), "new");
            EXPECT_EQ(Mode("x.txt"), scenario.target ? 0640u : 0666u & ~CurrentUmask());
            if (scenario.target && scenario.makeBackup) {
                EXPECT_EQ(Read("x.bak"), "original");
            }
        }
        int failed = 0;
        for (int error : {EIO, EINTR}) {
            for (size_t call = 0; call < calls.size(); ++call) {
                SCOPED_TRACE("call " + std::to_string(call) + " (" + calls[call] + ") failing with " +
                             std::to_string(error));
                reset();
                const auto before = Snapshot();
                bool saved = false;
                {
                    TFaultySystemCalls faults;
                    for (const auto& [name, always] : scenario.missing) faults.FailAlways(name, always);
                    faults.FailCall(static_cast<int>(call), error);
                    saved = save();
                }
                if (saved) {
                    EXPECT_EQ(Snapshot(false), expected);
                } else {
                    EXPECT_EQ(Snapshot(), before);
                    ++failed;
                }
                // An interrupted call is repeated; only an interrupted close
                // (the descriptor is gone) may fail the save.
                if (error == EINTR && calls[call] != "Close") {
                    EXPECT_TRUE(saved);
                }
            }
        }
        EXPECT_GT(failed, 5) << "the failures reached the save";
    }
}

// Where the process may not give the new file the old one's group, the
// group's rights are dropped rather than handed to another group.
TEST_F(SaveByTempFileSafetyTest, AGroupThatCannotBeKeptGetsNoRights) {
    const gid_t group = OtherGroup();
    if (group == 0) GTEST_SKIP() << "no second group to give a file";
    Write("x.txt", "old", 0664);
    ASSERT_EQ(chown((dir_ / "x.txt").c_str(), static_cast<uid_t>(-1), group), 0);
    TFaultySystemCalls faults;
    faults.FailAlways("FChown", EPERM);
    ASSERT_TRUE(SaveText("x.txt", "new"));
    EXPECT_EQ(Mode("x.txt"), 0604u);
    EXPECT_NE(Status("x.txt").st_gid, group);
}

// A folder that the process may write into but not read (mode 0300) cannot
// be opened to lock or sync it; the save still replaces the file there.
TEST_F(SaveByTempFileSafetyTest, AFolderThatCannotBeReadStillTakesTheSave) {
    Write("x.txt", "original");
    std::vector<std::string> calls;
    {
        TFaultySystemCalls faults;
        ASSERT_TRUE(SaveText("x.txt", "first"));
        calls = faults.Log();
    }
    // The folder is the last file the save opens before it locks.
    const auto lock = std::find(calls.begin(), calls.end(), "Flock");
    ASSERT_NE(lock, calls.end());
    const auto folderOpen = std::find(std::make_reverse_iterator(lock), calls.rend(), "Open");
    ASSERT_NE(folderOpen, calls.rend());
    TFaultySystemCalls faults;
    faults.FailCall(static_cast<int>(calls.rend() - folderOpen - 1), EACCES);
    ASSERT_TRUE(SaveText("x.txt", "second"));
    EXPECT_EQ(Read("x.txt"), "second");
    EXPECT_EQ(Read("x.bak"), "first");
}

}  // namespace
