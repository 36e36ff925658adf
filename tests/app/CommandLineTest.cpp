#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace {

TEST(CommandLine, EveryArgumentAfterTheProgramIsAPathAsGiven) {
    const char* argv[] = {"/usr/bin/sandrel", "-platform", "offscreen", "/tmp/ファイル 1.pdf"};
    SetCommandLine(4, argv);
    ASSERT_EQ(ParamCount(), 3);
    EXPECT_EQ(ParamStr(1), u"-platform");
    EXPECT_EQ(ParamStr(2), u"offscreen");
    EXPECT_EQ(ParamStr(3), u"/tmp/ファイル 1.pdf");
    EXPECT_EQ(ParamStr(0), u"");
    EXPECT_EQ(ParamStr(4), u"");
    SetCommandLine(1, argv);
    EXPECT_EQ(ParamCount(), 0);
}

// Arguments are bytes as the system passes them, not always UTF-8: each
// keeps its own, apart from the argument that shows the same.
TEST(CommandLine, ArgumentsKeepTheirBytes) {
    const char* argv[] = {"sandrel", "caf\xE9.pdf", "caf\xEF\xBF\xBD.pdf", "\x97\x5C.pdf"};
    SetCommandLine(4, argv);
    ASSERT_EQ(ParamCount(), 3);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(ParamStr(i), UnicodeString::FromFileName(argv[i]));
    EXPECT_NE(ParamStr(1), ParamStr(2));
    SetCommandLine(1, argv);
}

}  // namespace
