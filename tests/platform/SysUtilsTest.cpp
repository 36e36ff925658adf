/*
 * Tests strict decimal parsing, the splitting and changing of path parts, and the file helpers
 * RenameFile, GetTempFileNameW and ForceDirectories. The file tests run in a real temporary folder
 * that FilesTest builds for each test, named after the process id and removed before and after.
 */
#include "platform/SysUtils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/Exceptions.h"
#include "platform/IOUtils.h"

namespace fs = std::filesystem;

TEST(Conversions, DecimalIntegersOnly) {
    EXPECT_EQ(StrToInt(u"0000001234"), 1234);
    EXPECT_EQ(StrToInt(u"-2147483648"), INT32_MIN);
    EXPECT_EQ(StrToInt64(u"+9223372036854775807"), INT64_MAX);
    EXPECT_EQ(StrToInt64(u"-9223372036854775808"), INT64_MIN);
    // Only an optional sign and decimal digits parse. Spaces, fractions, hex prefixes, exponents
    // and 2147483648 (one past INT32_MAX) all throw EConvertError, while leading zeros are
    // accepted.
    for (const char16_t* bad : {u"", u"-", u" 1", u"1 ", u"1.0", u"0x10", u"$10", u"2147483648", u"1e3"}) {
        EXPECT_THROW(StrToInt(bad), EConvertError) << UnicodeString(bad);
    }
    EXPECT_THROW(StrToInt64(u"9223372036854775808"), EConvertError);
    EXPECT_THROW(StrToInt64(u"99999999999999999999999999999"), EConvertError);
}

TEST(Paths, PartsOfAPath) {
    // ExtractFilePath keeps the trailing delimiter, and a bare name gives an empty path.
    EXPECT_EQ(ExtractFilePath(u"/a/b/c.pdf"), u"/a/b/");
    EXPECT_EQ(ExtractFilePath(u"c.pdf"), u"");
    EXPECT_EQ(ExtractFileDir(u"/a/b/c.pdf"), u"/a/b");
    // ExtractFileDir drops the delimiter except at the root, where "/" stays.
    EXPECT_EQ(ExtractFileDir(u"/c.pdf"), u"/");
    EXPECT_EQ(ExtractFileName(u"/a/b/c.pdf"), u"c.pdf");
    EXPECT_EQ(ExtractFileExt(u"/a/b.d/c.PDF"), u".PDF");
    EXPECT_EQ(ExtractFileExt(u"/a/b.d/README"), u"");
    EXPECT_EQ(ChangeFileExt(u"/a/report.pdf", u".bak"), u"/a/report.bak");
    // Only a dot in the last component counts: "/a.d/README" has no extension, so ".bak" is
    // appended. In "a.tar.gz" only the part from the last dot is replaced.
    EXPECT_EQ(ChangeFileExt(u"/a.d/README", u".bak"), u"/a.d/README.bak");
    EXPECT_EQ(ChangeFileExt(u"a.tar.gz", u".bak"), u"a.tar.bak");
    EXPECT_EQ(TPath::Combine(u"/a/", u"b"), u"/a/b");
    EXPECT_EQ(TPath::Combine(u"/a", u"b"), u"/a/b");
    // Length 12 with the dot at 1-based index 9 means eight characters, the dot, then three
    // characters.
    const UnicodeString random = TPath::GetRandomFileName();
    EXPECT_EQ(random.Length(), 12);
    EXPECT_EQ(random[9], u'.');
}

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pid keeps concurrent test processes apart, and remove_all first clears what an
        // earlier run with the same pid left.
        dir_ = fs::temp_directory_path() / ("sandrel-platform-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Path("") appends an empty element, which gives the folder with a trailing separator; the
    // temp-file test compares that with ExtractFilePath.
    UnicodeString Path(const std::string& name) const { return UnicodeString::FromUtf8((dir_ / name).string()); }
    fs::path dir_;
};

TEST_F(FilesTest, RenameNeverReplaces) {
    std::ofstream(dir_ / "a") << "a";
    std::ofstream(dir_ / "b") << "b";
    // An existing target makes RenameFile return false and leaves the source in place.
    EXPECT_FALSE(RenameFile(Path("a"), Path("b")));
    EXPECT_TRUE(FileExists(Path("a")));
    EXPECT_TRUE(RenameFile(Path("a"), Path("c")));
    EXPECT_FALSE(FileExists(Path("a")));
    EXPECT_TRUE(FileExists(Path("c")));
    EXPECT_FALSE(RenameFile(Path("missing"), Path("d")));
}

TEST_F(FilesTest, TempFileIsCreatedExclusivelyWithThePrefix) {
    const UnicodeString folder = Path("");
    // The folder length plus 260 spare units leaves room for the generated name and its
    // terminating zero.
    std::u16string buffer(static_cast<size_t>(folder.Length()) + 260, u'\0');
    ASSERT_NE(GetTempFileNameW(folder.c_str(), u"OVX~long", 0, buffer.data()), 0u);
    const UnicodeString first(buffer.c_str());
    ASSERT_NE(GetTempFileNameW(folder.c_str(), u"OVX~long", 0, buffer.data()), 0u);
    const UnicodeString second(buffer.c_str());
    // With 0 as the unique number, each call picks a new name and creates the file, so two calls
    // differ and the file exists empty.
    EXPECT_NE(first, second);
    EXPECT_TRUE(FileExists(first));
    EXPECT_EQ(fs::file_size(first.ToUtf8()), 0u);
    // Only the prefix's first three characters are used, so the fourth is not the prefix's '~'.
    EXPECT_EQ(ExtractFileName(first).SubString(1, 3), u"OVX");
    EXPECT_NE(ExtractFileName(first)[4], u'~');
    EXPECT_EQ(ExtractFilePath(first), folder);
    // A folder that does not exist makes the call return 0.
    EXPECT_EQ(GetTempFileNameW(Path("no/such").c_str(), u"OV~", 0, buffer.data()), 0u);
}

TEST_F(FilesTest, ForceDirectoriesMakesParents) {
    EXPECT_TRUE(ForceDirectories(Path("x/y/z")));
    EXPECT_TRUE(DirectoryExists(Path("x/y/z")));
    EXPECT_FALSE(FileExists(Path("x/y/z")));
    EXPECT_FALSE(DirectoryExists(u""));
}
