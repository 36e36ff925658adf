/*
 * Exercises TDirectory and TFile on a real temporary tree. Each test gets a fresh folder holding a
 * plain file, a dot-named file, a nested dot-named folder, a named pipe and a dangling symbolic
 * link. The tests then check how entries are classified, how a tree is copied over an existing
 * one, and how a single file copy keeps its modification time and refuses to overwrite unless
 * asked. The fixture deletes the tree after every test.
 */
#include "platform/Directory.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/Exceptions.h"
#include "platform/IOUtils.h"

namespace fs = std::filesystem;

namespace {

UnicodeString U(const fs::path& path) { return UnicodeString::FromUtf8(path.string()); }

class DirectoryTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "sandrel-directory-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable buffer.
        root = mkdtemp(pattern.data());
        source = root / "source";
        Write(source / "plain.txt", "p");
        Write(source / ".hidden", "h");
        Write(source / "folder" / ".inner" / "deep.txt", "d");
        // The pipe and the link to a missing path are the entries expected to be reported as
        // system entries.
        mkfifo((source / "pipe").c_str(), 0600);
        fs::create_symlink(source / "gone", source / "dangling");
    }
    void TearDown() override { fs::remove_all(root); }

    static void Write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    fs::path root, source;
};

}  // namespace

// Five entries, with no "." or "..". A name starting with a dot makes an entry hidden, and neither
// the dangling link nor the pipe counts as a folder.
TEST_F(DirectoryTest, EntriesTellFoldersHiddenAndSystemEntries) {
    std::vector<TSearchEntry> entries = TDirectory::GetEntries(U(source));
    std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.Name < b.Name; });
    ASSERT_EQ(entries.size(), 5u);
    const struct {
        const char16_t* name;
        bool directory, hidden, system;
    } expected[] = {{u".hidden", false, true, false},
                    {u"dangling", false, false, true},
                    {u"folder", true, false, false},
                    {u"pipe", false, false, true},
                    {u"plain.txt", false, false, false}};
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].Name, expected[i].name);
        EXPECT_EQ(entries[i].Directory, expected[i].directory) << entries[i].Name;
        EXPECT_EQ(entries[i].Hidden, expected[i].hidden) << entries[i].Name;
        EXPECT_EQ(entries[i].System, expected[i].system) << entries[i].Name;
    }
    // A missing folder yields an empty list rather than an exception.
    EXPECT_TRUE(TDirectory::GetEntries(U(root / "missing")).empty());
}

TEST_F(DirectoryTest, CopyTakesHiddenEntriesAndReplacesFiles) {
    const fs::path target = root / "a" / "b";
    // Creates both levels of the target and an older plain.txt, which the copy must replace with
    // "p".
    Write(target / "plain.txt", "old");
    TDirectory::Copy(U(source), U(target));
    EXPECT_TRUE(fs::exists(target / ".hidden"));
    EXPECT_TRUE(fs::exists(target / "folder" / ".inner" / "deep.txt"));
    EXPECT_FALSE(fs::exists(target / "pipe"));
    std::ifstream in(target / "plain.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "p");
    EXPECT_THROW(TDirectory::Copy(U(root / "missing"), U(target)), EInOutError);
}

TEST_F(DirectoryTest, FileCopyKeepsTheDateAndOverwritesOnlyWhenAsked) {
    const fs::path from = source / "plain.txt";
    const fs::path to = root / "copy.txt";
    // Moves the source's time five hours back, so a copy stamped with the current time would not
    // match.
    fs::last_write_time(from, fs::last_write_time(from) - std::chrono::hours(5));
    TFile::Copy(U(from), U(to), false);
    EXPECT_EQ(TFile::GetLastWriteTime(U(to)), TFile::GetLastWriteTime(U(from)));
    // With overwrite off, an existing target makes the copy throw.
    EXPECT_THROW(TFile::Copy(U(from), U(to), false), EInOutError);
    EXPECT_NO_THROW(TFile::Copy(U(from), U(to), true));
    EXPECT_THROW(TFile::Copy(U(source / "pipe"), U(root / "p"), true), EInOutError) << "not a file";
    EXPECT_THROW(TFile::GetLastWriteTime(U(root / "missing")), EInOutError);
}
