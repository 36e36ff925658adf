/*
 * Exercises TRegistry against a text registry file in a scratch folder, checking both the values
 * it reads back and the exact text it saves. Each test starts with the fixture swapping in a plain
 * rename-over saver and draining earlier notices, then restores the saver afterwards. A value
 * written through one TRegistry object reaches the file only when its key is closed or the object
 * is destroyed. Another object sees the change only after it opens the key again. Damaged,
 * oversized or unreadable files are expected to be read around, kept aside once under a ".damaged"
 * name and reported once through TSettingsFiles notices.
 */
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/RegistryFile.h"
#include "platform/SettingsFiles.h"
#include "platform/SysUtils.h"
#include "platform/TextEncoding.h"
#include "tests/platform/ChildProcess.h"
#include "tests/platform/FaultySystemCalls.h"
#include "tests/platform/ScratchRegistry.h"

namespace {

// Reads the whole file as raw bytes with no newline translation; a missing file gives an empty
// string, because nothing is copied out of the closed stream.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
    // The temporary stream truncates any existing file, and the file is closed at the end of the
    // statement, so the bytes are on disk before the next line runs.
    std::ofstream(path, std::ios::binary) << text;
}

// The registry writes through the saver in force; these tests use a plain
// new file renamed over the old one (the safe save behind the program's
// store is tested with that store).
TSaveOutcome WritePlainly(const UnicodeString& file, const std::string& bytes) {
    // The bytes go to a sibling ".new" file first, so the old file stays whole until the rename
    // replaces it.
    const std::string path = file.ToUtf8();
    std::ofstream out(path + ".new", std::ios::binary | std::ios::trunc);
    out << bytes;
    // A failed write returns before the rename, which leaves the previous file untouched.
    if (!out.flush()) return TSaveOutcome::Failure(u"write failed");
    std::error_code error;
    // The error_code overload reports a failed rename in error instead of throwing, so the failure
    // comes back as a TSaveOutcome.
    std::filesystem::rename(path + ".new", path, error);
    if (error) return TSaveOutcome::Failure(UnicodeString::FromUtf8(error.message()));
    return TSaveOutcome::Success();
}

}  // namespace

class RegistryTest : public testing::Test {
protected:
    void SetUp() override {
        // SetSaver hands back the saver it replaces, and TearDown puts it back so that tests
        // outside this fixture see the original saver.
        previousSaver = TRegistryFile::SetSaver(WritePlainly);
        // Drains notices left by earlier tests, so the notice counts asserted below start from
        // zero.
        TSettingsFiles::TakeNotices();
    }
    void TearDown() override { TRegistryFile::SetSaver(previousSaver); }

    // Constructed before SetUp and destroyed after TearDown, so the registry file path points at a
    // fresh file for the whole test.
    ScratchRegistry scratch;
    TRegistryFile::Saver previousSaver = nullptr;
};

TEST_F(RegistryTest, MissingAndMistypedValues) {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(u"\\Software\\Maker", true));
    registry.WriteString(u"Text", u"abc");
    registry.WriteInteger(u"Number", -32000);

    // A missing text reads as empty, while a missing integer or bool throws, and a value of the
    // wrong type throws as well.
    EXPECT_EQ(registry.ReadString(u"Missing"), u"");
    EXPECT_THROW(registry.ReadInteger(u"Missing"), ERegistryException);
    EXPECT_THROW(registry.ReadBool(u"Missing"), ERegistryException);
    EXPECT_THROW(registry.ReadString(u"Number"), ERegistryException);
    EXPECT_THROW(registry.ReadInteger(u"Text"), ERegistryException);

    EXPECT_EQ(registry.ReadInteger(u"Number"), -32000);
    EXPECT_EQ(registry.ReadInteger(u"NUMBER"), -32000) << "names ignore letter case";
    registry.WriteBool(u"Flag", true);
    // A bool is stored as an integer, with true stored as 1.
    EXPECT_EQ(registry.ReadInteger(u"Flag"), 1);
    registry.WriteInteger(u"Flag", 7);
    // Any nonzero integer, 7 here, reads back as true.
    EXPECT_TRUE(registry.ReadBool(u"Flag"));
}

TEST_F(RegistryTest, OpeningWithoutCreateCreatesNothing) {
    TRegistry registry(KEY_READ);
    // Without create, a missing key fails, and the file is not even created.
    EXPECT_FALSE(registry.OpenKey(u"\\Software\\Maker", false));
    EXPECT_FALSE(std::filesystem::exists(scratch.File()));

    // A KEY_READ object may still create keys, and the creation is saved at once: the fresh object
    // on the next line finds the parent key.
    ASSERT_TRUE(registry.OpenKey(u"\\Software\\Maker\\Program", true));
    // The current path is kept without its leading backslash.
    EXPECT_EQ(registry.CurrentPath(), u"Software\\Maker\\Program");
    EXPECT_TRUE(TRegistry().OpenKey(u"\\software\\MAKER", false)) << "parents are created, case ignored";
    // A path without a leading backslash is taken below the open key, and its trailing backslash
    // is dropped.
    ASSERT_TRUE(registry.OpenKey(u"Section\\", true)) << "relative to the open key";
    EXPECT_EQ(registry.CurrentPath(), u"Software\\Maker\\Program\\Section");
}

TEST_F(RegistryTest, AccessRightsAndClosedKey) {
    TRegistry reader(KEY_READ);
    ASSERT_TRUE(reader.OpenKey(u"\\A", true));
    EXPECT_THROW(reader.WriteInteger(u"x", 1), ERegistryException);
    TRegistry writer(KEY_WRITE);
    ASSERT_TRUE(writer.OpenKey(u"\\A", false));
    writer.WriteInteger(u"x", 1);
    // Write-only access refuses integer reads.
    EXPECT_THROW(writer.ReadInteger(u"x"), ERegistryException);
    EXPECT_EQ(writer.ReadString(u"x"), u"") << "a text that cannot be read is missing";
    EXPECT_THROW(reader.ReadInteger(u"x"), ERegistryException) << "not saved before the writer closes";
    EXPECT_TRUE(writer.CloseKey());
    // After CloseKey no key is open, so writing throws.
    EXPECT_THROW(writer.WriteInteger(u"x", 2), ERegistryException);
    EXPECT_THROW(reader.ReadInteger(u"x"), ERegistryException) << "the reader read the file when it opened the key";
    // Opening the key again reads the file afresh and finds the writer's saved value.
    ASSERT_TRUE(reader.OpenKey(u"\\A", false));
    EXPECT_EQ(reader.ReadInteger(u"x"), 1);
}

TEST_F(RegistryTest, ReadableFileAndTextRoundTrip) {
    // The text holds quotes, a backslash, a newline, a tab, a control character, non-ASCII text
    // and a closing bracket, each of which needs escaping in the file's quoted strings.
    const UnicodeString awkward = UnicodeString::FromUtf8("a \"quoted\" C:\\path\nline\ttab \x01 日本語 ]");
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(u"\\Software\\Maker", true));
        registry.WriteString(u"Folder", u"/home/user/Data");
        registry.WriteInteger(u"Left", -500);
        registry.WriteString(awkward, awkward);
        // An empty value name is saved as "@" (see the check below).
        registry.WriteString(u"", u"default");
    }
    // The file is read only after registry has left its scope, so these checks pass only if
    // destroying the object saved its writes.
    const std::string text = ReadText(scratch.File());
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Maker]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Folder\"=\"/home/user/Data\"\n"), std::string::npos) << text;
    // -500 is saved as its 32-bit two's complement: 2^32 - 500 = 0xFFFFFE0C.
    EXPECT_NE(text.find("\"Left\"=dword:fffffe0c\n"), std::string::npos) << text;
    EXPECT_NE(text.find("@=\"default\"\n"), std::string::npos) << text;

    TRegistry registry(KEY_READ);
    ASSERT_TRUE(registry.OpenKey(u"\\Software\\Maker", false));
    EXPECT_EQ(registry.ReadString(awkward), awkward);
    EXPECT_EQ(registry.ReadString(u""), u"default");
    // The whole saved text, escapes included, parses back without damage.
    EXPECT_FALSE(TRegistryHive::Parse(text).Damaged());
}

// A folder's name as the file system spells it (Latin-1 and Shift_JIS here)
// is read as that name and written back unchanged when another value changes.
TEST_F(RegistryTest, AByteNameRoundTripsThroughTheFile) {
    const std::string folder = "/home/user/caf\xE9 \x83\x74\x83\x40";
    // The file is written directly, in its raw bytes, before any TRegistry touches it.
    WriteText(scratch.File(), "[HKEY_CURRENT_USER\\Software\\Maker]\n\"SettingDataFolder\"=\"" + folder + "\"\n");
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(u"\\Software\\Maker", false));
    EXPECT_EQ(registry.ReadString(u"SettingDataFolder"), UnicodeString::FromFileName(folder));
    // Changing another value makes CloseKey save the key again, which rewrites the folder's line.
    registry.WriteInteger(u"Left", 1);
    // Appending one more byte gives a name that was never in the file, so writing it back is
    // tested as well as reading it.
    registry.WriteString(u"Copy", UnicodeString::FromFileName(folder + "\xFF"));
    ASSERT_TRUE(registry.CloseKey());
    // The saved line holds exactly the original bytes.
    EXPECT_NE(ReadText(scratch.File()).find("\"SettingDataFolder\"=\"" + folder + "\"\n"), std::string::npos);
    ASSERT_TRUE(registry.OpenKey(u"\\Software\\Maker", false));
    EXPECT_EQ(registry.ReadString(u"SettingDataFolder"), UnicodeString::FromFileName(folder));
    EXPECT_EQ(registry.ReadString(u"Copy"), UnicodeString::FromFileName(folder + "\xFF"));
    EXPECT_FALSE(std::filesystem::exists(scratch.File().string() + ".damaged")) << "nothing of it is lost";
    EXPECT_TRUE(TSettingsFiles::TakeNotices().empty());
}

// Escaped bytes of a name (U+DC80..U+DCFF) that side by side spell a
// character would read back as that character if the file held their bytes;
// every value name and text reads back as itself, under its own name.
TEST_F(RegistryTest, NamesAndTextsOfAnyUnitsReadBackAsThemselves) {
    const struct {
        const char* Name;
        std::u16string Text;
    } cases[] = {
        {"escaped bytes spelling U+00E9", u"caf\xDCC3\xDCA9"},
        {"escaped bytes spelling a character beyond the basic plane", u"\xDCF0\xDC9F\xDC93\xDC84"},
        {"a character and escaped bytes spelling the same", u"\u00E9\xDCC3\xDCA9"},
        {"an escaped lead byte before a character", u"\xDCC3\u00A9"},
        {"a lone high surrogate", u"a\xD83D"},
        {"a lone surrogate that stands for no byte",
         u"\xDC41"
         u"b"},
        {"a pair outside the basic plane", u"\xD83D\xDCC4"},
        {"a pair behind a lone low surrogate", u"\xDC15\xD83D\xDCC4"},
        {"the escape's own text", u"\\udcc3"},
    };
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(u"\\Software\\Maker", true));
        // Each text is also used, after "n ", as its value's name, so names and texts go through
        // the same escaping.
        for (const auto& c : cases) registry.WriteString(u"n " + UnicodeString(c.Text), c.Text);
    }
    TRegistry registry(KEY_READ);
    ASSERT_TRUE(registry.OpenKey(u"\\Software\\Maker", false));
    for (const auto& c : cases) {
        EXPECT_TRUE(registry.ValueExists(u"n " + UnicodeString(c.Text))) << c.Name;
        EXPECT_EQ(registry.ReadString(u"n " + UnicodeString(c.Text)), UnicodeString(c.Text)) << c.Name;
    }
    EXPECT_FALSE(registry.ValueExists(u"n caf\u00E9")) << "not under the character they spell";
    // A file that holds all these escapes still parses as sound, and no notice is raised.
    EXPECT_FALSE(TRegistryHive::Parse(ReadText(scratch.File())).Damaged());
    EXPECT_TRUE(TSettingsFiles::TakeNotices().empty());

    // A section line holds its names without escapes: such a key name is not stored.
    EXPECT_FALSE(TRegistry().OpenKey(u"\\Software\\caf\xDCC3\xDCA9", true));
    EXPECT_TRUE(TRegistry().OpenKey(u"\\Software\\caf\xDCE9", true)) << "a byte that reads back as itself";
}

TEST_F(RegistryTest, DamagedFileIsReadAroundKeptAsideAndReportedOnce) {
    const std::string damaged =
        "[HKEY_CURRENT_USER\\Software\\Maker]\n"
        "\"Good\"=dword:0000002a\n"
        "\"Broken\"=dword:xyz\n"
        "\"Cut\"=\"no end\n"
        "garbage line\n"
        "\"Text\"=\"kept\"\n";
    WriteText(scratch.File(), damaged);
    const std::filesystem::path kept = scratch.File().string() + ".damaged";

    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(u"\\Software\\Maker", false));
    // dword:0000002a is 42, read from a line before the damaged ones.
    EXPECT_EQ(registry.ReadInteger(u"Good"), 42);
    EXPECT_EQ(registry.ReadString(u"Text"), u"kept");
    // The unparsable dword line is dropped, so the integer is missing and reading it throws.
    EXPECT_THROW(registry.ReadInteger(u"Broken"), ERegistryException);
    // The string without a closing quote is dropped as well, and a missing text reads as empty.
    EXPECT_EQ(registry.ReadString(u"Cut"), u"");
    EXPECT_EQ(ReadText(scratch.File()), damaged) << "reading changes nothing";
    EXPECT_EQ(ReadText(kept), damaged) << "kept aside as soon as it is read";
    // The second OpenKey reads the damaged file again, but it must not keep the file aside or
    // report it a second time.
    ASSERT_TRUE(registry.OpenKey(u"\\Software\\Maker", false));
    const std::vector<TSettingsFileNotice> notices = TSettingsFiles::TakeNotices();
    ASSERT_EQ(notices.size(), 1u) << "two reads, one notice";
    EXPECT_EQ(notices[0].File, UnicodeString::FromUtf8(scratch.File().string()));
    EXPECT_EQ(notices[0].KeptAs, UnicodeString::FromUtf8(kept.string()));

    // The save drops the unparsable lines, so the file it writes parses as sound.
    registry.WriteInteger(u"New", 1);
    ASSERT_TRUE(registry.CloseKey());
    EXPECT_FALSE(TRegistryHive::Parse(ReadText(scratch.File())).Damaged());
    ASSERT_TRUE(registry.OpenKey(u"\\Software\\Maker", false));
    EXPECT_EQ(registry.ReadInteger(u"Good"), 42);
    // A second save over a sound file must not keep anything aside again.
    registry.WriteInteger(u"New", 2);
    ASSERT_TRUE(registry.CloseKey());
    EXPECT_EQ(ReadText(kept), damaged) << "later saves leave it alone";
    EXPECT_FALSE(std::filesystem::exists(kept.string() + "-2")) << "the file is sound again";
    EXPECT_TRUE(TSettingsFiles::TakeNotices().empty());
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kCount = 40;
    // Each child process writes kCount values under its own prefix, 80 values in all; if a save
    // took no account of the other child's writes, some reads below would throw.
    auto writer = [](const char16_t* prefix) {
        return [prefix] {
            TRegistry registry;
            // _exit leaves the child at once with a nonzero code, which the ExitCode checks below
            // catch.
            if (!registry.OpenKey(u"\\Software\\Shared", true)) _exit(1);
            for (int i = 0; i < kCount; ++i) registry.WriteInteger(prefix + IntToStr(i), i);
        };
    };
    const pid_t first = Spawn(writer(u"a"));
    const pid_t second = Spawn(writer(u"b"));
    // Both children are waited for before the file is read, so every save has finished.
    ASSERT_EQ(ExitCode(first), 0);
    ASSERT_EQ(ExitCode(second), 0);

    TRegistry registry(KEY_READ);
    ASSERT_TRUE(registry.OpenKey(u"\\Software\\Shared", false));
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(registry.ReadInteger(u"a" + IntToStr(i)), i);
        EXPECT_EQ(registry.ReadInteger(u"b" + IntToStr(i)), i);
    }
}

TEST_F(RegistryTest, ClosingSavesOnlyWhatThisObjectWroteOverTheFileAsItIsThen) {
    {
        TRegistry seed;
        ASSERT_TRUE(seed.OpenKey(u"\\K", true));
        seed.WriteInteger(u"a", 1);
        seed.WriteInteger(u"b", 1);
    }
    const std::string seeded = ReadText(scratch.File());
    TRegistry first;
    ASSERT_TRUE(first.OpenKey(u"\\K", false));
    first.WriteInteger(u"a", 2);
    // Two writes to one name before closing: only the last one, 3, is saved.
    first.WriteInteger(u"a", 3);
    EXPECT_EQ(first.ReadInteger(u"a"), 3) << "its own writes read back at once";
    EXPECT_EQ(ReadText(scratch.File()), seeded) << "nothing saved while the key is open";
    {
        TRegistry second;
        ASSERT_TRUE(second.OpenKey(u"\\K", false));
        second.WriteInteger(u"b", 4);
        second.WriteInteger(u"c", 4);
    }
    // first read b=1 when it opened, but closing saves only its own change to a over the file as
    // second left it, so b=4 and c=4 survive.
    EXPECT_TRUE(first.CloseKey());

    TRegistry reader(KEY_READ);
    ASSERT_TRUE(reader.OpenKey(u"\\K", false));
    EXPECT_EQ(reader.ReadInteger(u"a"), 3);
    EXPECT_EQ(reader.ReadInteger(u"b"), 4) << "not put back to what the first one had read";
    EXPECT_EQ(reader.ReadInteger(u"c"), 4);
}

namespace {

// A key path of depth parts, each of length characters.
std::string DeepPath(size_t depth, size_t length) {
    std::string path;
    // Part i repeats the letter 'a' + i % 26; for example DeepPath(3, 2) gives "\aa\bb\cc".
    for (size_t i = 0; i < depth; ++i) path += "\\" + std::string(length, static_cast<char>('a' + i % 26));
    return path;
}

}  // namespace

TEST_F(RegistryTest, TheDeepestKeyIsWrittenBackAsOneSection) {
    // The most parts and the longest names that a key may have: 128 KiB.
    const std::string path = DeepPath(TRegistryHive::MaxKeyDepth, TRegistryHive::MaxKeyNameLength);
    const std::string text = "[HKEY_CURRENT_USER" + path + "]\n\"v\"=dword:00000001\n";
    WriteText(scratch.File(), text);

    TRegistry registry;
    // The path comes from a file written directly, so the reader must accept a key at both limits
    // at once.
    ASSERT_TRUE(registry.OpenKey(UnicodeString::FromUtf8(path), false));
    EXPECT_EQ(registry.ReadInteger(u"v"), 1);
    registry.WriteInteger(u"v", 2);
    ASSERT_TRUE(registry.CloseKey());

    // Every key along the path written as a section of its own, each with its
    // whole path, would take some 32 MiB.
    const std::string written = ReadText(scratch.File());
    // The saved file may exceed the original by under 100 bytes, so the deep key's ancestors can't
    // each have been given a section of their own.
    EXPECT_LT(written.size(), text.size() + 100);
    EXPECT_NE(written.find("[HKEY_CURRENT_USER" + path + "]\n\"v\"=dword:00000002\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(scratch.File().string() + ".damaged"));
    EXPECT_TRUE(TSettingsFiles::TakeNotices().empty());

    // Creating keys past either limit fails instead of writing a file the reader would reject.
    EXPECT_FALSE(registry.OpenKey(UnicodeString::FromUtf8(path + "\\x"), true)) << "one part too deep";
    // A single part one character over the name limit.
    EXPECT_FALSE(registry.OpenKey(UnicodeString::FromUtf8(DeepPath(1, TRegistryHive::MaxKeyNameLength + 1)), true));
    ASSERT_TRUE(registry.OpenKey(u"\\K", true));
    const UnicodeString longName(u'n', TRegistryHive::MaxValueNameLength + 1);
    // A value name one character over its limit throws instead of being saved.
    EXPECT_THROW(registry.WriteInteger(longName, 1), ERegistryException);
}

TEST_F(RegistryTest, EveryKindOfDamageIsKeptAsideReportedOnceAndReadAround) {
    const std::string good = "[HKEY_CURRENT_USER\\Good]\n\"v\"=dword:0000002a\n";
    const struct {
        const char* Name;
        std::function<void(const std::filesystem::path&)> Write;
        // false where the whole file is rejected and no key in it can be opened.
        bool GoodValueRead;
    } cases[] = {
        {"beyond the size bound (1 GiB, sparse)",
         [&](const std::filesystem::path& file) {
             WriteText(file, good);
             std::filesystem::resize_file(file, uintmax_t{1} << 30);
         },
         false},
        {"a key one part too deep",
         [&](const std::filesystem::path& file) {
             WriteText(file, good + "[HKEY_CURRENT_USER" + DeepPath(TRegistryHive::MaxKeyDepth + 1, 1) +
                                 "]\n\"v\"=dword:00000001\n");
         },
         true},
        {"a key name one character too long",
         [&](const std::filesystem::path& file) {
             WriteText(file, good + "[HKEY_CURRENT_USER" + DeepPath(2, TRegistryHive::MaxKeyNameLength + 1) + "]\n");
         },
         true},
        {"a value name one character too long",
         [&](const std::filesystem::path& file) {
             WriteText(file, good + "\"" + std::string(TRegistryHive::MaxValueNameLength + 1, 'n') + "\"=dword:1\n");
         },
         true},
        {"binary junk",
         [&](const std::filesystem::path& file) { WriteText(file, std::string("\x7f\x00\xff\x01junk", 8)); }, false},
        {"UTF-16 text",
         [&](const std::filesystem::path& file) { WriteText(file, Utf16LeBytes(UnicodeString::FromUtf8(good))); },
         false},
        {"a folder", [&](const std::filesystem::path& file) { std::filesystem::create_directory(file); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets its own scratch file, which overrides the fixture's for the case's
        // lifetime and then restores it.
        ScratchRegistry own;
        c.Write(own.File());
        // Only a regular file can be kept aside, and a folder gets no size.
        const bool isFile = std::filesystem::is_regular_file(own.File());
        const uintmax_t size = isFile ? std::filesystem::file_size(own.File()) : 0;
        const std::filesystem::path kept = own.File().string() + ".damaged";

        TRegistry registry;
        // The first open reads the file, keeps it aside and queues its notice.
        EXPECT_EQ(registry.OpenKey(u"\\Good", false), c.GoodValueRead);
        if (c.GoodValueRead) {
            EXPECT_EQ(registry.ReadInteger(u"v"), 42);
        }
        // Creating a key means saving over the file, which is expected only when the damaged file
        // could first be kept aside.
        const bool created = registry.OpenKey(u"\\Other", true);
        EXPECT_EQ(created, isFile) << "nothing is written over what could not be kept";
        // One notice per case, although the file was read by two opens.
        EXPECT_EQ(TSettingsFiles::TakeNotices().size(), 1u);
        if (!created) continue;
        registry.WriteInteger(u"w", 1);
        ASSERT_TRUE(registry.CloseKey());
        // The kept copy has the damaged file's full size, 1 GiB in the sparse case.
        EXPECT_EQ(std::filesystem::file_size(kept), size);
        // The save that replaces the damaged file writes a file that parses as sound.
        EXPECT_FALSE(TRegistryHive::Parse(ReadText(own.File())).Damaged());
        EXPECT_TRUE(TSettingsFiles::TakeNotices().empty());
    }
}

// A file that this user may not read (left by a run under sudo, say) is no
// damage: it is read as empty, never kept aside, never written over, and
// told once.
TEST_F(RegistryTest, AFileThatMayNotBeReadIsLeftAsItIs) {
    const std::string text = "[HKEY_CURRENT_USER\\K]\n\"v\"=dword:00000001\n";
    WriteText(scratch.File(), text);
    {
        TFaultySystemCalls calls;
        // The test relies on calls making every open of this file fail with EACCES while calls is
        // alive.
        calls.FailOnPath("Open", scratch.File().string(), EACCES);
        TRegistry registry;
        EXPECT_FALSE(registry.OpenKey(u"\\K", false));
        EXPECT_FALSE(registry.OpenKey(u"\\Other", true)) << "nothing is written over what was not read";
        // A later read still finds nothing and raises no second notice.
        EXPECT_FALSE(registry.OpenKey(u"\\K", false));
    }
    EXPECT_EQ(ReadText(scratch.File()), text);
    EXPECT_FALSE(std::filesystem::exists(scratch.File().string() + ".damaged"));
    const std::vector<TSettingsFileNotice> notices = TSettingsFiles::TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    // A denied file is reported as Denied, with no kept name because nothing was kept aside.
    EXPECT_EQ(notices[0].Fault, TSettingsFileFault::Denied);
    EXPECT_TRUE(notices[0].KeptAs.IsEmpty());
}

// Reading a damaged file keeps it aside under the lock that every change
// takes, so that two programs starting together never keep it twice.
TEST_F(RegistryTest, AReadKeepsADamagedFileAsideOnlyUnderTheLock) {
    WriteText(scratch.File(), "junk\n");
    {
        TFaultySystemCalls calls;
        // The read opens the file, finds it damaged and keeps it aside, all within this block's
        // call log.
        EXPECT_FALSE(TRegistry(KEY_READ).OpenKey(u"\\K", false));
        const std::vector<std::string> log = calls.Log();
        // If no Flock call was logged, lock is log.end(), which is never before link, so the
        // ordering check fails as well.
        const auto lock = std::find(log.begin(), log.end(), "Flock");
        const auto link = std::find(log.begin(), log.end(), "Link");
        ASSERT_NE(link, log.end()) << "kept aside";
        EXPECT_LT(lock, link) << "under the lock";
    }
    EXPECT_EQ(ReadText(scratch.File().string() + ".damaged"), "junk\n");

    // Where the lock cannot be taken, the file is not kept, and so never
    // written over.
    const std::filesystem::path lockFile = scratch.File().string() + ".lock";
    std::filesystem::remove(lockFile);
    std::filesystem::create_directory(lockFile);  // no lock file can be opened
    WriteText(scratch.File(), "other junk\n");
    // Drops the notice from the first half so that the count below covers only the new damage.
    TSettingsFiles::TakeNotices();
    EXPECT_FALSE(TRegistry(KEY_READ).OpenKey(u"\\K", false));
    EXPECT_FALSE(TRegistry().OpenKey(u"\\K", true));
    // "-2" is the name a second keep would take, because ".damaged" already holds the first file.
    EXPECT_FALSE(std::filesystem::exists(scratch.File().string() + ".damaged-2"));
    EXPECT_EQ(ReadText(scratch.File()), "other junk\n");
    const std::vector<TSettingsFileNotice> notices = TSettingsFiles::TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    // The damage is still reported once, but with no kept name.
    EXPECT_TRUE(notices[0].KeptAs.IsEmpty());
}
