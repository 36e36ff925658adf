/*
 * Checks that MessageBoxW hands its text to an installed hook and returns the hook's answer, and
 * that once the previous hook is restored it writes the text to standard error and answers IDOK.
 */
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

TEST(MessageBox, HookReceivesTheTextAndAnswers) {
    UnicodeString seen;
    auto previous = SetMessageBoxHook([&](const UnicodeString& text, const UnicodeString&, unsigned) {
        seen = text;
        return IDCANCEL;
    });
    EXPECT_EQ(MessageBoxW(nullptr, u"fails to create User folder.", u"", MB_OK), IDCANCEL);
    EXPECT_EQ(seen, u"fails to create User folder.");
    SetMessageBoxHook(previous);
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxW(nullptr, u"text", nullptr, MB_OK), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "text\n");
}
