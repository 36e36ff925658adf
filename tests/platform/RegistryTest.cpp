#include "platform/Registry.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/RegistryFile.h"
#include "platform/SysUtils.h"
#include "tests/platform/ScratchRegistry.h"

namespace {

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Runs body in a child process; answers its process id.
template <typename Body>
pid_t Spawn(Body body) {
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    return pid;
}

int ExitCode(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

class RegistryTest : public testing::Test {
protected:
    ScratchRegistry scratch;
};

TEST_F(RegistryTest, MissingAndMistypedValues) {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(u"\\Software\\Maker", true));
    registry.WriteString(u"Text", u"abc");
    registry.WriteInteger(u"Number", -32000);

    EXPECT_EQ(registry.ReadString(u"Missing"), u"");
    EXPECT_THROW(registry.ReadInteger(u"Missing"), ERegistryException);
    EXPECT_THROW(registry.ReadBool(u"Missing"), ERegistryException);
    EXPECT_THROW(registry.ReadString(u"Number"), ERegistryException);
    EXPECT_THROW(registry.ReadInteger(u"Text"), ERegistryException);

    EXPECT_EQ(registry.ReadInteger(u"Number"), -32000);
    EXPECT_EQ(registry.ReadInteger(u"NUMBER"), -32000) << "names ignore letter case";
    registry.WriteBool(u"Flag", true);
    EXPECT_EQ(registry.ReadInteger(u"Flag"), 1);
    registry.WriteInteger(u"Flag", 7);
    EXPECT_TRUE(registry.ReadBool(u"Flag"));
}

TEST_F(RegistryTest, OpeningWithoutCreateCreatesNothing) {
    TRegistry registry(KEY_READ);
    EXPECT_FALSE(registry.OpenKey(u"\\Software\\Maker", false));
    EXPECT_FALSE(std::filesystem::exists(scratch.File()));

    ASSERT_TRUE(registry.OpenKey(u"\\Software\\Maker\\Program", true));
    EXPECT_EQ(registry.CurrentPath(), u"Software\\Maker\\Program");
    EXPECT_TRUE(TRegistry().OpenKey(u"\\software\\MAKER", false)) << "parents are created, case ignored";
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
    EXPECT_THROW(writer.ReadInteger(u"x"), ERegistryException);
    EXPECT_EQ(writer.ReadString(u"x"), u"") << "a text that cannot be read is missing";
    writer.CloseKey();
    EXPECT_THROW(writer.WriteInteger(u"x", 2), ERegistryException);
    EXPECT_EQ(reader.ReadInteger(u"x"), 1);
}

TEST_F(RegistryTest, ReadableFileAndTextRoundTrip) {
    const UnicodeString awkward = UnicodeString::FromUtf8("a \"quoted\" C:\\path\nline\ttab \x01 日本語 ]");
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(u"\\Software\\Maker", true));
        registry.WriteString(u"Folder", u"/home/user/Data");
        registry.WriteInteger(u"Left", -500);
        registry.WriteString(awkward, awkward);
        registry.WriteString(u"", u"default");
    }
    const std::string text = ReadText(scratch.File());
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Maker]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Folder\"=\"/home/user/Data\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Left\"=dword:fffffe0c\n"), std::string::npos) << text;
    EXPECT_NE(text.find("@=\"default\"\n"), std::string::npos) << text;

    TRegistry registry(KEY_READ);
    ASSERT_TRUE(registry.OpenKey(u"\\Software\\Maker", false));
    EXPECT_EQ(registry.ReadString(awkward), awkward);
    EXPECT_EQ(registry.ReadString(u""), u"default");
    EXPECT_FALSE(TRegistryHive::Parse(text).Damaged());
}

// A folder's name as the file system spells it (Latin-1 here) is read as
// that name and written back unchanged when another value changes.
TEST_F(RegistryTest, AByteNameRoundTripsThroughTheFile) {
    const std::string folder = "/home/user/caf\xE9 \x83\x74\x83\x40";
    WriteText(scratch.File(), "[HKEY_CURRENT_USER\\Software\\Maker]\n\"SettingDataFolder\"=\"" + folder + "\"\n");
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(u"\\Software\\Maker", false));
    EXPECT_EQ(registry.ReadString(u"SettingDataFolder"), UnicodeString::FromFileName(folder));
    registry.WriteInteger(u"Left", 1);
    registry.WriteString(u"Copy", UnicodeString::FromFileName(folder + "\xFF"));
    EXPECT_NE(ReadText(scratch.File()).find("\"SettingDataFolder\"=\"" + folder + "\"\n"), std::string::npos);
    EXPECT_EQ(registry.ReadString(u"SettingDataFolder"), UnicodeString::FromFileName(folder));
    EXPECT_EQ(registry.ReadString(u"Copy"), UnicodeString::FromFileName(folder + "\xFF"));
    EXPECT_FALSE(std::filesystem::exists(scratch.File().string() + ".damaged")) << "nothing of it is lost";
}

TEST_F(RegistryTest, DamagedFileIsReadAroundAndKeptOnFirstWrite) {
    const std::string damaged =
        "[HKEY_CURRENT_USER\\Software\\Maker]\n"
        "\"Good\"=dword:0000002a\n"
        "\"Broken\"=dword:xyz\n"
        "\"Cut\"=\"no end\n"
        "garbage line\n"
        "\"Text\"=\"kept\"\n";
    WriteText(scratch.File(), damaged);

    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(u"\\Software\\Maker", false));
    EXPECT_EQ(registry.ReadInteger(u"Good"), 42);
    EXPECT_EQ(registry.ReadString(u"Text"), u"kept");
    EXPECT_THROW(registry.ReadInteger(u"Broken"), ERegistryException);
    EXPECT_EQ(registry.ReadString(u"Cut"), u"");
    EXPECT_EQ(ReadText(scratch.File()), damaged) << "reading changes nothing";

    registry.WriteInteger(u"New", 1);
    const std::filesystem::path backup = scratch.File().string() + ".damaged";
    EXPECT_EQ(ReadText(backup), damaged);
    EXPECT_FALSE(TRegistryHive::Parse(ReadText(scratch.File())).Damaged());
    EXPECT_EQ(registry.ReadInteger(u"Good"), 42);

    registry.WriteInteger(u"New", 2);
    EXPECT_FALSE(std::filesystem::exists(scratch.File().string() + ".damaged-2")) << "the file is sound again";
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kCount = 40;
    auto writer = [](const char16_t* prefix) {
        return [prefix] {
            TRegistry registry;
            if (!registry.OpenKey(u"\\Software\\Shared", true)) _exit(1);
            for (int i = 0; i < kCount; ++i) registry.WriteInteger(prefix + IntToStr(i), i);
        };
    };
    const pid_t first = Spawn(writer(u"a"));
    const pid_t second = Spawn(writer(u"b"));
    ASSERT_EQ(ExitCode(first), 0);
    ASSERT_EQ(ExitCode(second), 0);

    TRegistry registry(KEY_READ);
    ASSERT_TRUE(registry.OpenKey(u"\\Software\\Shared", false));
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(registry.ReadInteger(u"a" + IntToStr(i)), i);
        EXPECT_EQ(registry.ReadInteger(u"b" + IntToStr(i)), i);
    }
}

TEST_F(RegistryTest, ProcessKilledWhileWritingLeavesTheFileWhole) {
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(u"\\Software\\Busy", true));
        registry.WriteString(u"Value", u"before");
    }
    const std::string before = ReadText(scratch.File());
    const pid_t pid = Spawn([] {
        // Dies with the new content written but not yet in place.
        TRegistryFile::SetBeforeReplaceHook([] { raise(SIGKILL); });
        TRegistry registry;
        if (registry.OpenKey(u"\\Software\\Busy", false)) registry.WriteString(u"Value", u"after");
    });
    EXPECT_EQ(ExitCode(pid), -1) << "killed";

    EXPECT_EQ(ReadText(scratch.File()), before);
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(u"\\Software\\Busy", false));
    EXPECT_EQ(registry.ReadString(u"Value"), u"before");
    registry.WriteString(u"Value", u"again");  // the lock died with the process
    EXPECT_EQ(registry.ReadString(u"Value"), u"again");
}
