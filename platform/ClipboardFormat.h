#pragma once
// Clipboard formats: small numbers naming the kinds of data a drag source
// offers. Below 0xC000 they are predefined and have no registered name; from
// 0xC000 on they are registered by name, once per name for the process.

#include <cstdint>

using CLIPFORMAT = std::uint16_t;

constexpr CLIPFORMAT CF_TEXT = 1;
constexpr CLIPFORMAT CF_UNICODETEXT = 13;
constexpr CLIPFORMAT CF_HDROP = 15;

// The format registered under name (letter case ignored, as the names of
// registered formats are); 0 for a null or empty name.
CLIPFORMAT RegisterClipboardFormatW(const char16_t* name);

// Copies the registered name of format into buffer, cut to maxCount - 1
// characters and terminated, and answers its length; 0 when the format is
// predefined or not registered, or the buffer holds no character.
int GetClipboardFormatNameW(CLIPFORMAT format, char16_t* buffer, int maxCount);
