/*
 * Swaps in a hook with SetMessageBoxHook on construction that appends each box's text, caption and
 * type to Shown and answers IDOK, then puts the earlier hook back on destruction; copying is
 * deleted, so only one object restores it.
 */
#pragma once
// Records the message boxes shown while it lives instead of showing them.

#include <vector>

#include "platform/MessageBox.h"

class MessageBoxCapture {
public:
    struct TShown {
        UnicodeString Text;
        UnicodeString Caption;
        unsigned Type;
    };

    MessageBoxCapture()
        : previous_(SetMessageBoxHook([this](const UnicodeString& text, const UnicodeString& caption, unsigned type) {
              Shown.push_back({text, caption, type});
              return IDOK;
          })) {}
    ~MessageBoxCapture() { SetMessageBoxHook(previous_); }
    MessageBoxCapture(const MessageBoxCapture&) = delete;
    MessageBoxCapture& operator=(const MessageBoxCapture&) = delete;

    std::vector<TShown> Shown;

private:
    MessageBoxHook previous_;
};
