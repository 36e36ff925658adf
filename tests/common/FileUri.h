#pragma once
// The file URI of an absolute path's bytes, as drag sources write it.

#include <string>

namespace filenames {

// With every byte but letters, digits, "/", "-", "." and "_" percent-escaped
// (as file managers write it), or with the bytes as they are.
inline std::string FileUri(const std::string& path, bool escaped = true) {
    if (!escaped) return "file://" + path;
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool letter = (byte | 0x20) >= 'a' && (byte | 0x20) <= 'z';
        if (letter || (byte >= '0' && byte <= '9') || c == '/' || c == '-' || c == '.' || c == '_') {
            uri += c;
        } else {
            uri += {'%', kHex[byte >> 4], kHex[byte & 15]};
        }
    }
    return uri;
}

}  // namespace filenames
