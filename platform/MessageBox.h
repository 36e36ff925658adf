#pragma once
// The system message box. The core layers cannot show a window, so the box
// goes through a hook that the application sets to a real dialog at start-up;
// without a hook the text goes to standard error and the answer is IDOK.

#include <functional>

#include "platform/UnicodeString.h"

using HWND = void*;

constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

using MessageBoxHook = std::function<int(const UnicodeString& text, const UnicodeString& caption, unsigned type)>;

// Installs the hook (an empty one restores the standard-error fallback) and
// answers the one it replaces.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, unsigned type);
