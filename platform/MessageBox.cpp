/*
 * Keeps one message-box hook in a function-local static. Replacing it hands back the previous hook
 * for restoring. Null text or caption become empty strings first.
 */
#include "platform/MessageBox.h"

#include <iostream>
#include <utility>

namespace {

MessageBoxHook& Hook() {
    static MessageBoxHook hook;
    return hook;
}

}  // namespace

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) { return std::exchange(Hook(), std::move(hook)); }

int MessageBoxW(HWND, const char16_t* text, const char16_t* caption, unsigned type) {
    const UnicodeString body(text ? text : u"");
    const UnicodeString title(caption ? caption : u"");
    if (Hook()) return Hook()(body, title, type);
    // The type is ignored here.
    std::cerr << (title.IsEmpty() ? "" : title.ToUtf8() + ": ") << body.ToUtf8() << std::endl;
    return IDOK;
}
