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

}  // namespace
