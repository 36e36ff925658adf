#pragma once
// Line breaks (CR, LF) in a text made to fit on one line and back. The three
// functions read a text only up to its first NUL character.

#include "platform/UnicodeString.h"

namespace orvik {

// Every line break (a lone CR, a lone LF or a CR LF pair) as "\n", every
// backslash doubled.
UnicodeString EscapeLineBreaks(const UnicodeString& text);
// "\n" as CR LF, "\\" as one backslash; any other backslash stays.
UnicodeString UnescapeLineBreaks(const UnicodeString& text);
// The text before its first NUL without its CR and LF characters.
UnicodeString RemoveLineBreaks(const UnicodeString& text);

}  // namespace orvik
