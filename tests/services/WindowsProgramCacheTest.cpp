/*
 * Tests the registry-backed program cache through CreateProgramCache and TWindowsProgramCache. A
 * store starts closed: it answers defaults and refuses writes. Opening for writing creates the
 * key, while opening for reading does not. Missing numbers raise but missing text comes back
 * empty, sections resolve against the store's key, and writes reach the registry file only when
 * Close saves them. Each test gets a fresh fixture whose ScratchProfile supplies the registry file
 * the checks inspect, and SeededStore prepares a key holding one text and one number.
 */
#include "services/WindowsProgramCache.h"

#include <gtest/gtest.h>

#include "platform/RegistryFile.h"
#include "tests/services/ScratchProfile.h"

using orvik::CreateProgramCache;
using orvik::TProgramCache;
using orvik::TWindowsProgramCache;

class WindowsProgramCacheTest : public testing::Test {
protected:
    // A store opened on a key that holds the text "Name" and the number "Left".
    std::shared_ptr<TProgramCache> SeededStore(bool forWrite) {
        // The values are written under OpenForWrite first, so a store reopened for reading still
        // finds them.
        std::shared_ptr<TProgramCache> store;
        EXPECT_TRUE(CreateProgramCache(store));
        EXPECT_TRUE(store->OpenForWrite(kKey));
        store->WriteString(u"Name", u"value");
        store->WriteInteger(u"Left", -32000);
        // Reopening the same key in the requested mode lets tests compare read and write behaviour
        // on identical data.
        EXPECT_TRUE(forWrite ? store->OpenForWrite(kKey) : store->OpenForRead(kKey));
        return store;
    }

    // The path has no leading backslash, yet KeyPath reports it rooted, with one prepended.
    static constexpr const char16_t* kKey = u"Software\\OrvikSoftware\\Sandrel";
    ScratchProfile profile;
};

// The store is built directly and never opened, so every call meets the closed state.
TEST_F(WindowsProgramCacheTest, ClosedStoreAnswersDefaultsAndRefusesWrites) {
    TWindowsProgramCache store;
    EXPECT_TRUE(store.KeyPath.IsEmpty());
    EXPECT_EQ(store.ReadString(u"Name", u"default"), u"default");
    EXPECT_EQ(store.ReadInteger(u"Left", 5), 5);
    EXPECT_TRUE(store.ReadBool(u"Flag", true));
    EXPECT_FALSE(store.WriteString(u"Name", u"x"));
    EXPECT_FALSE(store.WriteInteger(u"Left", 1));
    EXPECT_FALSE(store.WriteBool(u"Flag", true));
    EXPECT_FALSE(store.OpenSection(u""));
    // Close on a store that was never opened succeeds, and it succeeds again when repeated.
    EXPECT_TRUE(store.Close());
    EXPECT_TRUE(store.Close());
    // Nothing was opened, so no registry file is written.
    EXPECT_FALSE(std::filesystem::exists(profile.RegistryFile()));
}

TEST_F(WindowsProgramCacheTest, OpenStoreRaisesForMissingNumbersButNotForMissingText) {
    for (const bool forWrite : {false, true}) {
        SCOPED_TRACE(forWrite ? "opened for writing" : "opened for reading");
        std::shared_ptr<TProgramCache> store = SeededStore(forWrite);
        // A default argument only matters while the store is closed; an open store gives empty
        // text for a missing name.
        EXPECT_EQ(store->ReadString(u"Missing", u"default"), u"") << "not the default";
        EXPECT_THROW(store->ReadInteger(u"Missing", 7), ERegistryException);
        EXPECT_THROW(store->ReadBool(u"Missing", true), ERegistryException);
    }
    std::shared_ptr<TProgramCache> store = SeededStore(false);
    EXPECT_EQ(store->ReadString(u"Name", u""), u"value");
    EXPECT_EQ(store->ReadInteger(u"Left", 0), -32000);
    // Reading a value as the wrong type raises, just as a missing number does.
    EXPECT_THROW(store->ReadString(u"Left", u""), ERegistryException);
    EXPECT_THROW(store->ReadInteger(u"Name", 0), ERegistryException);
    EXPECT_FALSE(store->WriteInteger(u"Left", 1)) << "opened for reading";
}

TEST_F(WindowsProgramCacheTest, BoolIsStoredAsOneOrZero) {
    std::shared_ptr<TProgramCache> store = SeededStore(true);
    EXPECT_TRUE(store->WriteBool(u"Flag", true));
    ASSERT_TRUE(store->OpenForRead(kKey));
    EXPECT_EQ(store->ReadInteger(u"Flag", 0), 1);
    EXPECT_TRUE(store->ReadBool(u"Flag", false));
    // -32000 reads as true, which shows ReadBool tests for non-zero rather than for exactly 1.
    EXPECT_TRUE(store->ReadBool(u"Left", false)) << "any number but zero";
    ASSERT_TRUE(store->OpenForWrite(kKey));
    EXPECT_TRUE(store->WriteBool(u"Flag", false));
    ASSERT_TRUE(store->OpenForRead(kKey));
    EXPECT_EQ(store->ReadInteger(u"Flag", 1), 0);
}

TEST_F(WindowsProgramCacheTest, OpenForReadCreatesNothingAndLeavesTheStoreClosed) {
    std::shared_ptr<TProgramCache> store;
    ASSERT_TRUE(CreateProgramCache(store));
    // The key does not exist yet, so the open fails, though KeyPath is still set to the rooted
    // path.
    EXPECT_FALSE(store->OpenForRead(kKey));
    EXPECT_EQ(store->KeyPath, UnicodeString(u"\\") + kKey);
    EXPECT_EQ(store->ReadInteger(u"Left", 3), 3) << "closed again";
    EXPECT_FALSE(std::filesystem::exists(profile.RegistryFile()));

    EXPECT_TRUE(store->OpenForWrite(kKey));
    EXPECT_TRUE(store->OpenForRead(kKey)) << "the key exists now";
}

TEST_F(WindowsProgramCacheTest, SectionsAreTakenFromTheStoresKey) {
    std::shared_ptr<TProgramCache> store = SeededStore(false);
    // The store was opened for reading, yet OpenSection creates the missing subkey.
    EXPECT_TRUE(store->OpenSection(u"Window")) << "created also when opened for reading";
    EXPECT_EQ(store->ReadString(u"Name", u""), u"") << "a value of the section";
    EXPECT_TRUE(store->OpenSection(u"Other"));
    TRegistry registry;
    // Each section is joined to the store's key rather than to the previously opened section.
    EXPECT_TRUE(registry.OpenKey(UnicodeString(u"\\") + kKey + u"\\Other", false)) << "not Window\\Other";
    EXPECT_FALSE(registry.OpenKey(UnicodeString(u"\\") + kKey + u"\\Window\\Other", false));
    EXPECT_TRUE(store->OpenSection(u""));
    EXPECT_EQ(store->ReadString(u"Name", u""), u"value") << "the empty name is the key itself";
    EXPECT_EQ(store->KeyPath, UnicodeString(u"\\") + kKey);
}

TEST_F(WindowsProgramCacheTest, ReopeningMovesToTheNewKey) {
    std::shared_ptr<TProgramCache> store = SeededStore(true);
    ASSERT_TRUE(store->OpenForWrite(u"Software\\Other"));
    EXPECT_TRUE(store->WriteInteger(u"Left", 1));
    ASSERT_TRUE(store->OpenForRead(kKey));
    EXPECT_EQ(store->ReadInteger(u"Left", 0), -32000);
    ASSERT_TRUE(store->OpenForRead(u"Software\\Other"));
    EXPECT_EQ(store->ReadInteger(u"Left", 0), 1);
}

TEST_F(WindowsProgramCacheTest, CreateProgramCacheReplacesWhatThePointerHeld) {
    std::shared_ptr<TProgramCache> store = SeededStore(false);
    std::weak_ptr<TProgramCache> old = store;
    // The test holds the only reference, so replacing the pointer destroys the old store.
    ASSERT_TRUE(CreateProgramCache(store));
    EXPECT_TRUE(old.expired());
    EXPECT_TRUE(store->KeyPath.IsEmpty());
    EXPECT_EQ(store->ReadInteger(u"Left", 9), 9) << "a new store is closed";
}

TEST_F(WindowsProgramCacheTest, WritesAreSavedAtCloseWhichTellsWhetherTheSaveWorked) {
    std::shared_ptr<TProgramCache> store = SeededStore(true);
    EXPECT_TRUE(store->WriteInteger(u"Left", 1));
    const std::string before = ScratchProfile::ReadFile(profile.RegistryFile());
    // SetSaver returns the saver it replaces, which is kept so it can be restored afterwards.
    const TRegistryFile::Saver safeSave = TRegistryFile::SetSaver(
        [](const UnicodeString&, const std::string&) { return TSaveOutcome::Failure(u"refused"); });
    // A refused save makes Close return false and leaves the file bytes unchanged.
    EXPECT_FALSE(store->Close());
    TRegistryFile::SetSaver(safeSave);
    EXPECT_EQ(ScratchProfile::ReadFile(profile.RegistryFile()), before);
    EXPECT_TRUE(store->Close()) << "nothing left to save";

    ASSERT_TRUE(store->OpenForWrite(kKey));
    EXPECT_TRUE(store->WriteInteger(u"Left", 2));
    EXPECT_EQ(ScratchProfile::ReadFile(profile.RegistryFile()), before) << "not before the store closes";
    EXPECT_TRUE(store->Close());
    // After a successful Close, reopening the key shows that the value 2 was persisted.
    ASSERT_TRUE(store->OpenForRead(kKey));
    EXPECT_EQ(store->ReadInteger(u"Left", 0), 2);
}
