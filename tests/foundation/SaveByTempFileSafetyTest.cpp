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
#include "platform/FileStream.h"
#include "platform/PlainFile.h"
#include "platform/SysUtils.h"
#include "tests/foundation/SaveTestFolder.h"
#include "tests/platform/FaultySystemCalls.h"

namespace fs = std::filesystem;
using orvik::TSaveByTempFile;

namespace {

class SaveByTempFileSafetyTest : public TSaveTestFolder {};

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
        EXPECT_EQ(save.GetFailure(), orvik::TSaveFailure::Changed);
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
    EXPECT_EQ(save.GetFailure(), orvik::TSaveFailure::Changed);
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

// The roads a save takes on the file systems users have: what it replaces,
// how the caller fills the temporary file, and which calls the file system
// lacks.
struct TSaveRoad {
    const char* name;
    bool target;       // a file to replace
    bool olderBackup;  // an older x.bak beside it
    bool makeBackup;
    bool copied;  // the content copied in by the kernel, as the editor does, not written
    std::map<std::string, int> missing;
    bool Linked() const { return !missing.contains("Link"); }
};

// FAT through FUSE: no unnamed files, no RENAME_NOREPLACE, no hard links.
const std::map<std::string, int> kFat = {
    {"OpenTemporary", EOPNOTSUPP}, {"RenameAt2", EINVAL}, {"Link", EPERM}, {"LinkAt", EPERM}};

// The calls that fill the new file and make it durable: when one fails, the
// save must fail.
bool FillsTheNewFile(const std::string& call) {
    return call == "Write" || call == "CopyFileRange" || call == "FSync" || call == "Close" || call == "FTruncate";
}

// Every system call of a save fails in turn, on every kind of file system:
// the save either succeeds completely or reports failure with the folder
// exactly as it was (without hard links the original may be back as its
// copy; only a switch without backup whose folder sync failed stays, as the
// replaced file has no other name), the older backup always back under its
// name, and nothing left behind. A failure to write, copy, sync or close the
// new file always fails the save, and the new file reaches the disk before
// it takes the name, the folder's entries after.
TEST_F(SaveByTempFileSafetyTest, EverySystemCallOfASaveFailingInTurn) {
    const TSaveRoad roads[] = {
        {"replace and keep the backup", true, true, true, false, {}},
        {"replace, the content copied in", true, true, true, true, {}},
        {"new file", false, false, true, false, {}},
        {"replace without backup", true, false, false, false, {}},
        {"no unnamed files", true, true, true, false, {{"OpenTemporary", EOPNOTSUPP}}},
        {"new file without RENAME_NOREPLACE (network mount)", false, false, true, false, {{"RenameAt2", EINVAL}}},
        {"FAT", true, true, true, false, kFat},
        {"no further hard link (EMLINK): names exchanged", true, true, true, false, {{"Link", EMLINK}}},
        {"FAT, without backup", true, false, false, false, kFat},
        {"FAT, new file", false, false, true, false, kFat},
    };
    for (const TSaveRoad& road : roads) {
        SCOPED_TRACE(road.name);
        const auto reset = [&] {
            Reset();
            if (road.target) Write("x.txt", "original", 0640);
            if (road.olderBackup) Write("x.bak", "older");
            if (road.copied) Write("source", "new");
        };
        const auto save = [&] {
            if (!road.copied) return SaveWith("x.txt", "new", road.makeBackup);
            TSaveByTempFile saver;
            if (!saver.Prepare(Path("x.txt"), false)) return false;
            try {
                struct stat info {};
                const TPlainFile source = TPlainFile::OpenRegular(Path("source"), info);
                TFileStream file(saver.TempFile, fmCreate);
                source.CopyTo(file.File(), 0, info.st_size);
                file.Close();
            } catch (...) {
                saver.Abort();
                return false;
            }
            if (saver.Commit(road.makeBackup)) return true;
            saver.Abort();
            return false;
        };
        std::map<std::string, std::string> expected;
        std::vector<TFaultySystemCalls::TCall> calls;
        uint64_t newFile = 0;
        {
            reset();
            TFaultySystemCalls faults;
            for (const auto& [call, error] : road.missing) faults.FailAlways(call, error);
            ASSERT_TRUE(save());
            calls = faults.Details();
            expected = Snapshot(false);
            EXPECT_EQ(Read("x.txt"), "new");
            EXPECT_EQ(Mode("x.txt"), road.target ? 0640u : 0666u & ~CurrentUmask());
            if (road.target && road.makeBackup) {
                EXPECT_EQ(Read("x.bak"), "original");
            }
            newFile = Status("x.txt").st_ino;
        }
        // Unnamed files take their name at the switch.
        EXPECT_EQ(std::ranges::count(calls, std::string("LinkAt"), &TFaultySystemCalls::TCall::Name) > 0,
                  !road.missing.contains("OpenTemporary"));
        {
            const uint64_t folder = Status(".").st_ino;
            const auto first = [&](auto found) { return std::ranges::find_if(calls, found) - calls.begin(); };
            const auto last = [&](auto found) {
                return calls.rend() - std::ranges::find_if(calls.rbegin(), calls.rend(), found) - 1;
            };
            const auto newSynced =
                first([&](const auto& call) { return call.Name == "FSync" && call.Inode == newFile; });
            const auto named = last([&](const auto& call) {
                return (call.Name == "Rename" || call.Name == "RenameAt2" || call.Name == "Link") &&
                       call.Path == Native("x.txt");
            });
            const auto folderSynced =
                last([&](const auto& call) { return call.Name == "FSync" && call.Inode == folder; });
            ASSERT_LT(newSynced, static_cast<std::ptrdiff_t>(calls.size()));
            ASSERT_GE(folderSynced, 0);
            EXPECT_LT(newSynced, named) << "the new file is synced before it takes the name";
            EXPECT_LT(named, folderSynced) << "the folder is synced after the new file took the name";
        }
        int failed = 0;
        for (int error : {EIO, EINTR}) {
            for (size_t call = 0; call < calls.size(); ++call) {
                const std::string& name = calls[call].Name;
                SCOPED_TRACE("call " + std::to_string(call) + " (" + name + " " + calls[call].Path + ") failing with " +
                             std::to_string(error));
                reset();
                const auto before = Snapshot();
                const auto beforeContent = Snapshot(false);
                bool saved = false;
                {
                    TFaultySystemCalls faults;
                    for (const auto& [missing, always] : road.missing) faults.FailAlways(missing, always);
                    faults.FailCall(static_cast<int>(call), error);
                    saved = save();
                }
                if (saved) {
                    EXPECT_EQ(Snapshot(false), expected);
                } else {
                    ++failed;
                    if (road.Linked()) {
                        EXPECT_EQ(Snapshot(), before);
                    } else if (road.makeBackup || !road.target) {
                        EXPECT_EQ(Snapshot(false), beforeContent);
                    } else {
                        // The switch made without its sync stays.
                        EXPECT_EQ(Names(), Names(before));
                        const std::string now = Read("x.txt");
                        EXPECT_TRUE(now == "original" || now == "new") << now;
                    }
                }
                if (error == EIO && calls[call].Inode == newFile && FillsTheNewFile(name)) {
                    EXPECT_FALSE(saved) << "a failed " << name << " of the new file fails the save";
                }
                // An interrupted call is repeated; only an interrupted close
                // (the descriptor is gone) may fail the save.
                if (error == EINTR && name != "Close") {
                    EXPECT_TRUE(saved);
                }
            }
        }
        EXPECT_GT(failed, 5) << "the failures reached the save";
    }
}

std::string Repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

// A name that leaves no room for ".bak" within the 255 bytes of a file name
// still saves, on every road: its backup keeps as much of the name as fits,
// cut between characters (an undecodable byte is one), and never the
// target's own name; every save replaces that same backup; the temporary
// names fit, and the next save removes one that an interrupted save left.
TEST_F(SaveByTempFileSafetyTest, NamesAtTheLimitSaveWithAShortenedBackup) {
    struct Case {
        const char* name;
        std::string target;
        std::string backup;
    };
    const std::string twoBytes = "\xc3\xa9";
    const std::string fourBytes = "\xf0\x9f\x98\x80";
    const Case cases[] = {
        {"255 bytes without extension", std::string(255, 'a'), std::string(251, 'a') + ".bak"},
        {"252 bytes and .p", std::string(252, 'b') + ".p", std::string(251, 'b') + ".bak"},
        {"x.bak of 255 bytes, which would be its own backup", std::string(251, 'c') + ".bak",
         std::string(250, 'c') + ".bak"},
        {"two-byte characters", Repeated(twoBytes, 127) + "x", Repeated(twoBytes, 125) + ".bak"},
        {"four-byte characters", Repeated(fourBytes, 63) + "abc", Repeated(fourBytes, 62) + ".bak"},
        {"Latin-1 bytes, not UTF-8", std::string(255, '\xe9'), std::string(251, '\xe9') + ".bak"},
        {"a name that still fits", std::string(250, 'd') + ".pdf", std::string(250, 'd') + ".bak"},
    };
    const std::pair<const char*, std::map<std::string, int>> roads[] = {
        {"unnamed file", {}}, {"named file", {{"OpenTemporary", EOPNOTSUPP}}}, {"FAT", kFat}};
    for (const auto& [road, missing] : roads) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(road) + ", " + c.name);
            Reset();
            Write(c.target, "original");
            // What a save killed on its way left.
            ASSERT_NO_THROW(orvik::TSaveTemporaryNames(Path(c.target), u"OV~").Create(0600));
            TFaultySystemCalls faults;
            for (const auto& [call, error] : missing) faults.FailAlways(call, error);
            ASSERT_TRUE(SaveText(c.target, "first"));
            EXPECT_EQ(Read(c.backup), "original");
            ASSERT_TRUE(SaveText(c.target, "second"));
            EXPECT_EQ(Read(c.target), "second");
            EXPECT_EQ(Read(c.backup), "first");
            EXPECT_EQ(Names(), (std::vector<std::string>{std::min(c.target, c.backup), std::max(c.target, c.backup)}));
        }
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
