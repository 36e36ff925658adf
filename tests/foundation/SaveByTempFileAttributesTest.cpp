// What a save hands from the replaced file to the new one beyond its mode:
// the POSIX access list and the extended attributes. Where they cannot be
// handed on, the new file gives nobody more access than the old one did;
// on a file system that refuses chmod, a temporary file that already has
// the target's mode still saves.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/SaveByTempFile.h"
#include "tests/foundation/SaveTestFolder.h"
#include "tests/platform/FaultySystemCalls.h"

namespace {

class SaveByTempFileAttributesTest : public TSaveTestFolder {
protected:
    // The kernel's form of an access list: the version, then (tag, rights,
    // id) entries in the kernel's order.
    struct TEntry {
        uint16_t Tag;
        uint16_t Rights;
        uint32_t Id;
    };
    static constexpr uint16_t kUserObject = 0x01, kUser = 0x02, kGroupObject = 0x04, kMask = 0x10, kOther = 0x20;
    static constexpr uint32_t kNoId = 0xFFFFFFFF;
    static std::string AccessList(const std::vector<TEntry>& entries) {
        std::string bytes;
        const auto put = [&](uint32_t value, int width) {
            for (int i = 0; i < width; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
        };
        put(2, 4);
        for (const TEntry& entry : entries) {
            put(entry.Tag, 2);
            put(entry.Rights, 2);
            put(entry.Id, 4);
        }
        return bytes;
    }
    // An access list granting the user 1 read and write besides the owner,
    // with the owning group's own rights and the mask given.
    static std::string ListWithAnotherUser(uint16_t group, uint16_t mask) {
        return AccessList({{kUserObject, 6, kNoId},
                           {kUser, 6, 1},
                           {kGroupObject, group, kNoId},
                           {kMask, mask, kNoId},
                           {kOther, 0, kNoId}});
    }

    // Sets an attribute; false where the file system keeps no such attribute.
    bool Set(const std::string& name, const std::string& attribute, const std::string& value) const {
        if (setxattr(Native(name).c_str(), attribute.c_str(), value.data(), value.size(), 0) == 0) return true;
        EXPECT_TRUE(errno == ENOTSUP || errno == EOPNOTSUPP) << "setxattr " << attribute << ": " << errno;
        return false;
    }
    // The attribute's value; "(none)" when the file has none.
    std::string Get(const std::string& name, const std::string& attribute) const {
        char value[4096];
        const ssize_t size = getxattr(Native(name).c_str(), attribute.c_str(), value, sizeof value);
        if (size < 0) return "(none)";
        return {value, static_cast<size_t>(size)};
    }
};

constexpr const char* kAccessList = "system.posix_acl_access";

// The access list and the user's attributes go with the content, on both
// roads: with hard links the backup is the old file itself, without them a
// copy that carries them too.
TEST_F(SaveByTempFileAttributesTest, TheAccessListAndAttributesStayWithTheFile) {
    const std::map<std::string, int> roads[] = {
        {}, {{"OpenTemporary", EOPNOTSUPP}, {"RenameAt2", EINVAL}, {"Link", EPERM}, {"LinkAt", EPERM}}};
    for (const auto& missing : roads) {
        SCOPED_TRACE(missing.empty() ? "hard links" : "no hard links");
        Reset();
        Write("x.txt", "original", 0600);
        const std::string list = ListWithAnotherUser(4, 6);
        if (!Set("x.txt", kAccessList, list)) GTEST_SKIP() << "the test folder's file system keeps no access lists";
        if (!Set("x.txt", "user.origin", "scanner")) GTEST_SKIP() << "the test folder's file system keeps no user.*";
        const mode_t mode = Mode("x.txt");
        EXPECT_EQ(mode, 0660u) << "the mask shows as the group's bits";
        {
            TFaultySystemCalls faults;
            for (const auto& [call, error] : missing) faults.FailAlways(call, error);
            ASSERT_TRUE(SaveText("x.txt", "new"));
        }
        for (const std::string name : {"x.txt", "x.bak"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(Get(name, kAccessList), list);
            EXPECT_EQ(Get(name, "user.origin"), "scanner");
            EXPECT_EQ(Mode(name), mode);
        }
        EXPECT_EQ(Read("x.txt"), "new");
        EXPECT_EQ(Read("x.bak"), "original");
    }
}

// Where the list cannot be set on the new file, the owning group keeps what
// it really had, its own entry ANDed with the mask, never the mask itself;
// the other user loses the access the list gave. The save still succeeds.
TEST_F(SaveByTempFileAttributesTest, WithoutTheListNobodyGetsMoreThanBefore) {
    struct Case {
        const char* name;
        uint16_t group, mask;
        mode_t expected;
    };
    const Case cases[] = {
        {"the group reads, the mask lets read and write", 4, 6, 0640},
        {"the group reads and writes, the mask lets only read", 6, 4, 0640},
        {"the group has nothing, the mask lets read and write", 0, 6, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        Write("x.txt", "original", 0600);
        if (!Set("x.txt", kAccessList, ListWithAnotherUser(c.group, c.mask)))
            GTEST_SKIP() << "the test folder's file system keeps no access lists";
        {
            TFaultySystemCalls faults;
            faults.FailAlways("FSetXattr", EOPNOTSUPP);
            ASSERT_TRUE(SaveText("x.txt", "new"));
        }
        EXPECT_EQ(Mode("x.txt"), c.expected);
        EXPECT_EQ(Get("x.txt", kAccessList), "(none)");
        EXPECT_EQ(Read("x.txt"), "new");
    }
}

// A folder's default list reaches every file made in it, the temporary file
// too; a file that had no list of its own does not get one by being saved.
TEST_F(SaveByTempFileAttributesTest, AFolderDefaultListDoesNotReachAFileThatHadNone) {
    Write("x.txt", "original", 0640);
    const std::string defaults = AccessList(
        {{kUserObject, 7, kNoId}, {kUser, 7, 1}, {kGroupObject, 5, kNoId}, {kMask, 7, kNoId}, {kOther, 5, kNoId}});
    if (!Set(".", "system.posix_acl_default", defaults))
        GTEST_SKIP() << "the test folder's file system keeps no access lists";
    ASSERT_TRUE(SaveText("x.txt", "new"));
    EXPECT_EQ(Get("x.txt", kAccessList), "(none)");
    EXPECT_EQ(Mode("x.txt"), 0640u);
    // A new file takes the folder's default, as any file made there does.
    ASSERT_TRUE(SaveText("y.txt", "new"));
    EXPECT_NE(Get("y.txt", kAccessList), "(none)");
}

// On a file system that refuses chmod, the save goes on where the temporary
// file already has the mode wanted, and fails, changing nothing, where it
// has not; a new file needs no chmod at all.
TEST_F(SaveByTempFileAttributesTest, AFileSystemThatRefusesChmod) {
    struct Case {
        const char* name;
        mode_t target;  // 0 for no target
        int refusal;
        bool saves;
    };
    const Case cases[] = {
        {"a private file", 0600, ENOSYS, true},
        {"a private file, EPERM", 0600, EPERM, true},
        {"a file others may read", 0644, ENOSYS, false},
        {"a new file", 0, EPERM, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        if (c.target != 0) Write("x.txt", "original", c.target);
        const auto before = Snapshot();
        bool saved = false;
        {
            TFaultySystemCalls faults;
            faults.FailAlways("FChmod", c.refusal);
            saved = SaveText("x.txt", "new");
        }
        EXPECT_EQ(saved, c.saves);
        if (saved) {
            EXPECT_EQ(Read("x.txt"), "new");
            if (c.target != 0) {
                EXPECT_EQ(Mode("x.txt"), c.target);
            }
        } else {
            EXPECT_EQ(Snapshot(), before);
        }
    }
}

}  // namespace
