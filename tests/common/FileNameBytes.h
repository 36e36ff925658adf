#pragma once
// File names as Linux has them: bytes that need not be UTF-8. The tests of
// every road a name travels (the editor, the command line, a drop, the
// dialogs) take the same table: each name sits beside another that a lossy
// decoder shows the same, and only its own file may be reached.

#include <string>
#include <vector>

#include "platform/UnicodeString.h"

namespace filenames {

struct TByteName {
    std::string Label;
    std::string Name;    // the bytes of the name, without an extension
    std::string Beside;  // another name that shows the same
};

// The name as a lossy decoder shows it and spells it again: every byte of an
// ill-formed UTF-8 sequence becomes U+FFFD, whose bytes are EF BF BD.
inline std::string LookAlike(const std::string& bytes) { return UnicodeString::FromUtf8(bytes).ToUtf8(); }

// Latin-1, Shift_JIS (with 0x5C, a backslash, as a second byte), a cut
// UTF-8 sequence, a surrogate spelt in UTF-8, the U+FFFD spelling beside the
// byte it stands for, and every lone byte 0x80..0xFF.
inline std::vector<TByteName> ByteNames() {
    std::vector<TByteName> names = {
        {"Latin-1", "caf\xE9", ""},
        {"Shift_JIS", "\x97\x5C\x92\xE8\x95\x5C", ""},
        {"cut UTF-8", "\xE6\x97\xA5\xE6\x9C", ""},
        {"surrogate in UTF-8", "s\xED\xA0\x80", ""},
        {"U+FFFD spelling", "caf\xEF\xBF\xBD", "caf\xE9"},
    };
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        names.push_back({"lone byte " + std::to_string(byte), "lone-" + std::string(1, static_cast<char>(byte)), ""});
    }
    for (TByteName& name : names) {
        if (name.Beside.empty()) name.Beside = LookAlike(name.Name);
    }
    return names;
}

}  // namespace filenames
