// Names between our paths and Qt, which shows a name's bytes that are not
// UTF-8 as U+FFFD: what Qt is shown, and which real path Qt's text stands for.

#include "platform/qt/QtText.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

UnicodeString Name(const std::string& bytes) { return UnicodeString::FromFileName(bytes); }

TEST(QtText, QtIsShownReplacementCharactersAndReachesOnlyWhatItCanSpell) {
    EXPECT_EQ(ToQString(Name("caf\xE9 \xE6\x97\xA5")), QString::fromUtf8("caf\xEF\xBF\xBD \xE6\x97\xA5"));
    EXPECT_EQ(ToQString(UnicodeString(u"\xD800")), QString(QChar(0xFFFD)));
    EXPECT_EQ(QtShownName(Name("/d/caf\xE9\xE3\x83")), UnicodeString(u"/d/caf\xFFFD\xFFFD\xFFFD"));
    EXPECT_EQ(FromQString(ToQString(u"/d/日本語.pdf")), u"/d/日本語.pdf");

    const struct {
        std::string folder, reachable, rest;
    } cases[] = {
        {"/a/b/", "/a/b/", ""},
        {"/a/caf\xE9/b/", "/a/", "caf\xE9/b/"},
        {"/\xFF/b", "/", "\xFF/b"},
        {"/a/caf\xEF\xBF\xBD/", "/a/caf\xEF\xBF\xBD/", ""},
    };
    for (const auto& c : cases) {
        UnicodeString reachable, rest;
        SplitQtReachable(Name(c.folder), reachable, rest);
        EXPECT_EQ(reachable, Name(c.reachable)) << c.folder;
        EXPECT_EQ(rest, Name(c.rest)) << c.folder;
    }
}

// Each part that Qt shows with U+FFFD is the one real entry that shows so
// (the proposal's part counting as one); two such entries, or a folder that
// cannot be read, leave Qt's answer undecided.
TEST(QtText, QtsTextStandsForTheOneRealEntryThatShowsSo) {
    std::string pattern = (fs::temp_directory_path() / "sandrel-qt-names-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string root = pattern;
    for (const std::string file :
         {"/caf\xE9/a\xE9.pdf", "/twins/x\xE9.pdf", "/twins/x\xEF\xBF\xBD.pdf", "/plain/a.pdf", "/locked/y\xE9.pdf"}) {
        fs::create_directories(fs::path(root + file).parent_path());
        std::ofstream(root + file) << "x";
    }
    chmod((root + "/locked").c_str(), 0300);
    const bool canReadLocked = access((root + "/locked").c_str(), R_OK) == 0;  // as root

    const UnicodeString F(u"\xFFFD");
    const UnicodeString r = Name(root);
    struct Case {
        const char* name;
        UnicodeString shown, hint;
        std::optional<UnicodeString> real;
    };
    const Case cases[] = {
        {"folder and file", r + u"/caf" + F + u"/a" + F + u".pdf", u"", Name(root + "/caf\xE9/a\xE9.pdf")},
        {"look-alikes", r + u"/twins/x" + F + u".pdf", u"", std::nullopt},
        {"look-alikes, one proposed", r + u"/twins/x" + F + u".pdf", Name(root + "/twins/x\xE9.pdf"), std::nullopt},
        {"new name", r + u"/plain/new" + F + u".pdf", u"", r + u"/plain/new" + F + u".pdf"},
        {"new name proposed", r + u"/plain/new" + F + u".pdf", Name(root + "/plain/new\xE9.pdf"),
         Name(root + "/plain/new\xE9.pdf")},
        {"proposed in a mapped folder", r + u"/caf" + F + u"/n" + F, Name(root + "/caf\xE9/n\xFF"),
         Name(root + "/caf\xE9/n\xFF")},
        {"nothing to look up", r + u"/plain/a.pdf", u"", r + u"/plain/a.pdf"},
        {"unreadable folder", r + u"/locked/y" + F + u".pdf", u"",
         canReadLocked ? std::optional(Name(root + "/locked/y\xE9.pdf")) : std::nullopt},
    };
    for (const Case& c : cases) {
        UnicodeString real = u"untouched";
        const bool found = RealPathOfShown(c.shown, c.hint, real);
        EXPECT_EQ(found, c.real.has_value()) << c.name;
        EXPECT_EQ(real, c.real.value_or(u"untouched")) << c.name;
    }
    chmod((root + "/locked").c_str(), 0700);
    fs::remove_all(root);
}

}  // namespace
