// The registry file as the program's store saves it: through the safe save,
// once per close, and whole while other programs write it too.

#include "services/RegistrySafeSave.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>

#include "services/WindowsProgramCache.h"
#include "tests/platform/ChildProcess.h"
#include "tests/platform/FaultySystemCalls.h"
#include "tests/services/ScratchProfile.h"

using orvik::CreateProgramCache;
using orvik::TProgramCache;
namespace fs = std::filesystem;

namespace {

// The program's key, without a leading backslash; both helpers open it, so what StorePlacement
// writes is what StoredPlacement reads.
constexpr const char16_t* kKey = u"Software\\OrvikSoftware\\Sandrel";

// The ten values of a window placement, as SaveWindowPlacement names them.
const std::array<const char16_t*, 10> kNames = {
    u"wp_flags",     u"wp_show_cmd",      u"wp_min_pos_x",    u"wp_min_pos_y",      u"wp_max_pos_x",
    u"wp_max_pos_y", u"wp_norm_pos_left", u"wp_norm_pos_top", u"wp_norm_pos_right", u"wp_norm_pos_bottom"};
using Placement = std::array<int32_t, 10>;

std::shared_ptr<TProgramCache> NewStore() {
    std::shared_ptr<TProgramCache> store;
    EXPECT_TRUE(CreateProgramCache(store));
    return store;
}

// Writes the first count values of placement as the window's close does;
// answers the store's Close.
bool StorePlacement(const Placement& placement, size_t count = kNames.size()) {
    // A fresh store per call makes each call one whole open, write and close, as one window close;
    // the empty section writes into the key itself, and the first failing step returns false.
    std::shared_ptr<TProgramCache> store = NewStore();
    if (!store->OpenForWrite(kKey) || !store->OpenSection(u"")) return false;
    for (size_t i = 0; i < count; ++i)
        if (!store->WriteInteger(kNames[i], placement[i])) return false;
    return store->Close();
}

// The stored placement; none while any of its values is missing.
std::optional<Placement> StoredPlacement() {
    // Any ERegistryException from a read, as for a missing value, gives nullopt, so a key holding
    // only wp_flags never yields a placement padded with the default 0.
    std::shared_ptr<TProgramCache> store = NewStore();
    if (!store->OpenForRead(kKey)) return std::nullopt;
    Placement placement{};
    try {
        for (size_t i = 0; i < kNames.size(); ++i) placement[i] = store->ReadInteger(kNames[i], 0);
    } catch (const ERegistryException&) {
        return std::nullopt;
    }
    return placement;
}

}  // namespace

class RegistrySafeSaveTest : public testing::Test {
protected:
    ScratchProfile profile;
};

TEST_F(RegistrySafeSaveTest, ARegistryFileThatIsALinkStaysOneAndKeepsItsModeAndABackup) {
    const fs::path dotfiles = profile.Home() / "dotfiles";
    const fs::path target = dotfiles / "registry.reg";
    const std::string before = "[HKEY_CURRENT_USER\\Software\\OrvikSoftware\\Sandrel]\n\"Old\"=dword:00000001\n";
    ScratchProfile::WriteFile(target, before);
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(target, mode);
    // The registry file becomes a link to a target with mode 0640, so the save must write through
    // the link and keep that mode.
    fs::create_symlink(target, profile.RegistryFile());

    std::shared_ptr<TProgramCache> store = NewStore();
    ASSERT_TRUE(store->OpenForWrite(kKey));
    ASSERT_TRUE(store->WriteInteger(u"New", 2));
    ASSERT_TRUE(store->Close());

    EXPECT_TRUE(fs::is_symlink(profile.RegistryFile()));
    EXPECT_EQ(fs::read_symlink(profile.RegistryFile()), target);
    const std::string after = ScratchProfile::ReadFile(target);
    EXPECT_NE(after.find("\"Old\"=dword:00000001\n"), std::string::npos) << after;
    EXPECT_NE(after.find("\"New\"=dword:00000002\n"), std::string::npos) << after;
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, mode);
    // The backup lies beside the target, not beside the link, and holds the content from before
    // this save.
    EXPECT_EQ(ScratchProfile::ReadFile(dotfiles / "registry.bak"), before) << "kept as every settings save keeps it";
}

TEST_F(RegistrySafeSaveTest, ClosingAfterTheTenValuesOfAPlacementIsOneDurableWrite) {
    const Placement placement = {0, 1, -1, -1, -1, -1, 100, 100, 700, 500};
    ASSERT_TRUE(StorePlacement(placement, 1));  // the key exists from here on
    // Counts FSync calls logged while TFaultySystemCalls is in scope, which spans just this one
    // StorePlacement.
    auto syncsOfAClose = [&](size_t values) {
        TFaultySystemCalls calls;
        EXPECT_TRUE(StorePlacement(placement, values));
        const std::vector<std::string> log = calls.Log();
        return std::count(log.begin(), log.end(), "FSync");
    };
    const auto syncsOfOneValue = syncsOfAClose(1);
    EXPECT_GT(syncsOfOneValue, 0);
    // Ten writes cost as many syncs as one, so values reach the file only at Close.
    EXPECT_EQ(syncsOfAClose(kNames.size()), syncsOfOneValue);
    EXPECT_EQ(syncsOfAClose(0), 0) << "nothing written, nothing saved";
    // The zero-value close wrote nothing, so the ten values from the call before it are what is
    // stored.
    EXPECT_EQ(StoredPlacement(), placement);
}

TEST_F(RegistrySafeSaveTest, TwoProgramsStoringPlacementsAtOnceLeaveOneWholeRectangle) {
    constexpr int kRounds = 25;
    const Placement left = {0, 1, -1, -1, -1, -1, 100, 100, 700, 500};
    // Every one of the ten values differs from left's, so a placement mixed from both writers
    // equals neither and fails the check below.
    const Placement right = {2, 3, -8, -8, -8, -8, 390, 200, 1390, 968};
    auto program = [](const Placement& placement) {
        return [placement] {
            for (int round = 0; round < kRounds; ++round)
                if (!StorePlacement(placement)) return 1;
            return 0;
        };
    };
    const pid_t first = Spawn(program(left));
    const pid_t second = Spawn(program(right));
    // Read while they write: every stored placement is one of theirs, whole.
    for (int read = 0; read < 4 * kRounds; ++read) {
        const std::optional<Placement> stored = StoredPlacement();
        // nullopt passes, as before either child has created the key; anything else must be
        // exactly one child's placement.
        ASSERT_TRUE(!stored || *stored == left || *stored == right) << "read " << read;
    }
    ASSERT_EQ(ExitCode(first), 0);
    ASSERT_EQ(ExitCode(second), 0);
    const std::optional<Placement> last = StoredPlacement();
    ASSERT_TRUE(last);
    EXPECT_TRUE(*last == left || *last == right);
}

TEST_F(RegistrySafeSaveTest, AProgramKilledWhileSavingLeavesTheFileWhole) {
    {
        // This store is dropped without Close; the file as read right after is what the killed
        // save must leave untouched.
        std::shared_ptr<TProgramCache> store = NewStore();
        ASSERT_TRUE(store->OpenForWrite(kKey));
        ASSERT_TRUE(store->WriteString(u"Value", u"before"));
    }
    const std::string before = ScratchProfile::ReadFile(profile.RegistryFile());
    const pid_t pid = Spawn([] {
        // Dies at the first sync: the new content is written but not yet in place.
        static TSystemCalls dying = RealSystemCalls();
        dying.FSync = [](int) -> int { return raise(SIGKILL); };
        TSystemCallsOverride override(dying);
        std::shared_ptr<TProgramCache> store = NewStore();
        if (store->OpenForWrite(kKey)) store->WriteString(u"Value", u"after");
        return store->Close() ? 0 : 1;
    });
    // ExitCode gives -1 for the killed child instead of its 0 or 1 return.
    EXPECT_EQ(ExitCode(pid), -1) << "killed";

    // Byte for byte unchanged: the half-done save left nothing in the file.
    EXPECT_EQ(ScratchProfile::ReadFile(profile.RegistryFile()), before);
    std::shared_ptr<TProgramCache> store = NewStore();
    ASSERT_TRUE(store->OpenForWrite(kKey));
    ASSERT_TRUE(store->WriteString(u"Value", u"again"));  // the lock died with the process
    ASSERT_TRUE(store->Close());
    ASSERT_TRUE(store->OpenForRead(kKey));
    EXPECT_EQ(store->ReadString(u"Value", u""), u"again");
}
