/*
 * Checks the file layer over POSIX calls. It covers refusing FIFOs and folders, repeating calls
 * interrupted with EINTR, error messages that carry the system's text and code, renaming without
 * replacing on file systems that lack features, following symbolic links, and file names that are
 * raw bytes rather than UTF-8. PlainFileTest gives each test a fresh mkdtemp folder, which
 * TearDown removes. Its helpers build a UnicodeString path inside that folder, and they write or
 * read files there directly through the standard library. TFaultySystemCalls logs the layer's
 * calls by name and can fail one call, counted from 0, or every call of one name, with a chosen
 * errno.
 */
#include "platform/PlainFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/Directory.h"
#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/IOUtils.h"
#include "platform/LazyFileBuffer.h"
#include "platform/MemoryStream.h"
#include "platform/SysUtils.h"
#include "tests/common/FileNameBytes.h"
#include "tests/platform/FaultySystemCalls.h"

namespace {

namespace fs = std::filesystem;

class PlainFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so the pattern string becomes the new folder's
        // name.
        std::string pattern = (fs::temp_directory_path() / "sandrel-plain-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    UnicodeString Path(const std::string& name) const { return UnicodeString::FromFileName((dir_ / name).string()); }
    void Write(const std::string& name, const std::string& content) const {
        // The temporary ofstream closes at the end of the statement, so the content is on disk
        // before the next line runs.
        std::ofstream(dir_ / name, std::ios::binary) << content;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path dir_;
};

// A FIFO without a writer would block a plain open for ever; every reader
// refuses it at once.
TEST_F(PlainFileTest, ReadersRefuseAFifoWithoutWaiting) {
    ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    const UnicodeString pipe = Path("pipe");
    struct stat info {};
    EXPECT_THROW(TPlainFile::OpenRegular(pipe, info), EInOutError);
    TMemoryStream stream;
    EXPECT_THROW(stream.LoadFromFile(pipe), EInOutError);
    TLazyFileBuffer buffer;
    EXPECT_THROW(buffer.Open(pipe), EInOutError);
    EXPECT_THROW(TFile::Copy(pipe, Path("copy"), true), EInOutError);
    // Path("") names the test folder itself, which is not a regular file either.
    EXPECT_THROW(TPlainFile::OpenRegular(Path(""), info), EInOutError) << "a folder";
}

// Every call of a write, a read back, a copy and a lock is interrupted once
// in turn; the layer repeats it and the outcome is the same. (A close is not
// repeated: Linux has released the descriptor.)
TEST_F(PlainFileTest, EveryInterruptedCallIsRepeated) {
    const std::string content(1024 * 1024 + 17, 'x');
    // road runs the whole chain once and returns what was read back, so the clean run and each
    // faulty run can be compared.
    const auto road = [&] {
        TMemoryStream stream;
        stream.Write(content.data(), static_cast<int64_t>(content.size()));
        stream.SaveToFile(Path("a"));
        TMemoryStream back;
        back.LoadFromFile(Path("a"));
        TFile::Copy(Path("a"), Path("b"), true);
        TPlainFile lock = TPlainFile::Open(Path("lock"), O_RDWR | O_CREAT, 0600);
        EXPECT_TRUE(lock.Lock());
        lock.Close();
        return std::string(reinterpret_cast<const char*>(back.Memory()), static_cast<size_t>(back.Size()));
    };
    std::vector<std::string> calls;
    {
        // The first run has no faults. It records the sequence of calls, and that sequence sets
        // how many faulty runs the loop below makes.
        TFaultySystemCalls faults;
        ASSERT_EQ(road(), content);
        calls = faults.Log();
    }
    for (size_t call = 0; call < calls.size(); ++call) {
        if (calls[call] == "Close") continue;
        SCOPED_TRACE("call " + std::to_string(call) + ": " + calls[call]);
        // The previous run's outputs are removed so that each run has to create them again.
        fs::remove(dir_ / "a");
        fs::remove(dir_ / "b");
        TFaultySystemCalls faults;
        // Only the call at this index is interrupted. The layer has to retry it and still end up
        // with identical data.
        faults.FailCall(static_cast<int>(call), EINTR);
        std::string read;
        ASSERT_NO_THROW(read = road());
        EXPECT_EQ(read, content);
        EXPECT_EQ(Read("b"), content);
    }
}

TEST_F(PlainFileTest, FailuresCarryTheSystemsWordsAndNumber) {
    try {
        struct stat info {};
        TPlainFile::OpenRegular(Path("missing"), info);
        FAIL() << "no exception";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode, ENOENT);
        // Pos returns 0 when the text is absent, so a nonzero result means both the system's words
        // and the path appear.
        EXPECT_NE(error.Message.Pos(u"No such file or directory"), 0) << error.Message.ToUtf8();
        EXPECT_NE(error.Message.Pos(Path("missing")), 0);
    }
    Write("a", "content");
    TFaultySystemCalls faults;
    // Every Write now fails with ENOSPC, and that code has to reach the exception.
    faults.FailAlways("Write", ENOSPC);
    TFileStream file(Path("b"), fmCreate);
    try {
        file.Write("new", 3);
        FAIL() << "no exception";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode, ENOSPC);
    }
}

// A rename that never replaces, on every kind of file system: with
// renameat2, by link and unlink where it has no RENAME_NOREPLACE, by a
// checked plain rename where it has no hard links either (vfat, exFAT).
TEST_F(PlainFileTest, RenameWithoutReplacingOnEveryKindOfFileSystem) {
    struct Case {
        const char* name;
        // Each call name maps to the errno with which that call always fails, so the call looks
        // unsupported.
        std::map<std::string, int> missing;
    };
    const Case cases[] = {
        {"native", {}},
        {"no RENAME_NOREPLACE", {{"RenameAt2", EINVAL}}},
        {"no RENAME_NOREPLACE, no hard links", {{"RenameAt2", EINVAL}, {"Link", EPERM}}},
        {"renameat2 filtered, links refused", {{"RenameAt2", ENOSYS}, {"Link", EOPNOTSUPP}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Write("a", "A");
        Write("taken", "T");
        TFaultySystemCalls faults;
        for (const auto& [call, error] : c.missing) faults.FailAlways(call, error);
        try {
            // The target already exists, so every route has to throw with EEXIST and leave both
            // files as they were.
            RenameWithoutReplacing(Path("a"), Path("taken"));
            ADD_FAILURE() << "replaced a file";
        } catch (const EInOutError& error) {
            EXPECT_EQ(error.ErrorCode, EEXIST);
        }
        EXPECT_EQ(Read("a"), "A");
        EXPECT_EQ(Read("taken"), "T");
        // A free target name is renamed normally, and a is gone afterwards.
        EXPECT_NO_THROW(RenameWithoutReplacing(Path("a"), Path("b")));
        EXPECT_FALSE(fs::exists(dir_ / "a"));
        EXPECT_EQ(Read("b"), "A");
    }
}

// Where the old name cannot be removed after the link, the link goes again.
TEST_F(PlainFileTest, LinkAndUnlinkRenameIsUndoneWhenTheUnlinkFails) {
    Write("a", "A");
    TFaultySystemCalls faults;
    faults.FailAlways("RenameAt2", EINVAL);
    // Index 2 is the third call, the Unlink that follows a successful Link.
    faults.FailCall(2, EACCES);  // RenameAt2, Link, Unlink
    EXPECT_THROW(RenameWithoutReplacing(Path("a"), Path("b")), EInOutError);
    EXPECT_EQ(faults.NameOf(2), "Unlink");
    EXPECT_EQ(Read("a"), "A");
    // b is gone again, so the new link was removed after the unlink failed.
    EXPECT_FALSE(fs::exists(dir_ / "b"));
}

TEST_F(PlainFileTest, LinksAreFollowedToTheFileTheyName) {
    fs::create_directories(dir_ / "other");
    Write("other/real", "R");
    fs::create_symlink("other/real", dir_ / "relative");
    fs::create_symlink(dir_ / "relative", dir_ / "absolute");
    fs::create_symlink("missing", dir_ / "dangling");
    fs::create_symlink("loop2", dir_ / "loop1");
    fs::create_symlink("loop1", dir_ / "loop2");
    // The absolute link leads to the relative one, and both are followed to the real file.
    EXPECT_EQ(ResolveFileLinks(Path("absolute")), Path("other/real"));
    EXPECT_EQ(ResolveFileLinks(Path("other/real")), Path("other/real"));
    EXPECT_EQ(ResolveFileLinks(Path("new")), Path("new")) << "nothing there yet";
    // A link to nothing, or a loop of links, throws instead of returning a path.
    EXPECT_THROW(ResolveFileLinks(Path("dangling")), EInOutError);
    EXPECT_THROW(ResolveFileLinks(Path("loop1")), EInOutError);
    // CanonicalFilePath resolves links and ".." alike, so both spellings name the same file.
    EXPECT_EQ(CanonicalFilePath(Path("absolute")), CanonicalFilePath(Path("other/../other/real")));
}

// Names that are not UTF-8 are listed, opened, written, copied and followed
// as the bytes they are, each beside a look-alike that must stay untouched;
// a text that no bytes spell opens nothing.
TEST_F(PlainFileTest, ByteNamesReachExactlyTheirOwnFile) {
    const std::string folder = "f\xE9/";  // the folder's name is no UTF-8 either
    fs::create_directories(dir_ / folder);
    std::vector<UnicodeString> expected;
    for (const filenames::TByteName& name : filenames::ByteNames()) {
        for (const std::string& bytes : {name.Name, name.Beside}) {
            // A name the loop has already written is not added to the expected list a second time.
            if (!fs::exists(dir_ / (folder + bytes))) expected.push_back(UnicodeString::FromFileName(bytes));
            Write(folder + bytes, "beside");
        }
    }
    std::vector<UnicodeString> listed;
    // GetNames has to list every name as its own bytes; both sides are sorted before the
    // comparison.
    ASSERT_TRUE(TDirectory::GetNames(Path(folder), listed));
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);

    for (const filenames::TByteName& name : filenames::ByteNames()) {
        SCOPED_TRACE(name.Label);
        const UnicodeString own = Path(folder + name.Name);
        {
            // Without O_CREAT, the open can reach only an existing file spelled by exactly these
            // bytes.
            TPlainFile file = TPlainFile::Open(own, O_WRONLY | O_TRUNC);
            file.WriteAll("own", 3);
            file.Close();
        }
        EXPECT_TRUE(FileExists(own));
        // The copy and the link add ".copy" and ".link" to the byte name.
        TFile::Copy(own, own + u".copy", true);
        fs::create_symlink(fs::path(name.Name + ".copy"), dir_ / (folder + name.Name + ".link"));
        EXPECT_EQ(ResolveFileLinks(own + u".link"), own + u".copy");
        struct stat info {};
        // Opening through the link reads what the copy received.
        EXPECT_EQ(TPlainFile::OpenRegular(own + u".link", info).ReadAll(), "own");
        // The look-alike still holds what was written to it first.
        EXPECT_EQ(Read(folder + name.Beside), "beside");
        // The own file is set back to "beside", so a later entry whose look-alike is this name
        // still reads that text.
        Write(folder + name.Name, "beside");
    }

    const struct {
        const char* name;
        UnicodeString path;
        int error;
    } refused[] = {
        {"unpaired surrogate", Path(folder) + UnicodeString(u"caf\xD800"), EILSEQ},
        {"escapes that spell a character", Path(folder) + UnicodeString(u"caf\xDCC3\xDCA9"), EILSEQ},
        {"a NUL, which would end the name", Path(folder) + UnicodeString(u"caf\xE9\0x", 5), EINVAL},
    };
    // A real file is placed next to the refused names. The reads at the end show that it and the
    // two other near names were left untouched.
    Write(folder + "caf\xC3\xA9", "beside");
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        try {
            TPlainFile::Open(c.path, O_WRONLY | O_TRUNC);
            ADD_FAILURE() << "opened a file";
        } catch (const EInOutError& error) {
            EXPECT_EQ(error.ErrorCode, c.error);
        }
        // A refused open creates nothing.
        EXPECT_FALSE(FileExists(c.path));
    }
    EXPECT_EQ(Read(folder + "caf\xEF\xBF\xBD"), "beside");
    EXPECT_EQ(Read(folder + "caf\xC3\xA9"), "beside");
    EXPECT_EQ(Read(folder + "caf\xE9"), "beside");
}

// A message shows a name's undecodable bytes as U+FFFD, never as the bytes.
TEST_F(PlainFileTest, FailuresShowAByteNameWithReplacementCharacters) {
    try {
        struct stat info {};
        TPlainFile::OpenRegular(Path("caf\xE9"), info);
        FAIL() << "no exception";
    } catch (const EInOutError& error) {
        // The message carries the name's shown form, and what() has to contain the replacement
        // form rather than the raw byte.
        EXPECT_NE(error.Message.Pos(Path("caf\xE9").Shown()), 0) << error.Message;
        EXPECT_NE(std::string(error.what()).find("caf\xEF\xBF\xBD"), std::string::npos);
    }
}

}  // namespace
