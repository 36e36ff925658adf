/*
 * Keeps a process-wide list of registered names under one lock, where the name at index i is
 * format 0xC000 + i; registering finds a name (ASCII letter case ignored) or appends it, and
 * reading a name maps the format back to its index.
 */
#include "platform/ClipboardFormat.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr CLIPFORMAT FirstRegisteredFormat = 0xC000;

// Formats may be registered from any thread.
std::mutex& RegistryLock() {
    static std::mutex lock;
    return lock;
}

std::vector<std::u16string>& RegisteredNames() {
    static std::vector<std::u16string> names;
    return names;
}

char16_t AsciiLower(char16_t ch) { return ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch + 32) : ch; }

bool SameNameIgnoringCase(const std::u16string& a, const std::u16string& b) {
    return std::ranges::equal(a, b, [](char16_t x, char16_t y) { return AsciiLower(x) == AsciiLower(y); });
}

}  // namespace

CLIPFORMAT RegisterClipboardFormatW(const char16_t* name) {
    if (!name || !*name) return 0;
    const std::scoped_lock guard(RegistryLock());
    auto& names = RegisteredNames();
    const std::u16string wanted(name);
    const auto found =
        std::ranges::find_if(names, [&](const auto& known) { return SameNameIgnoringCase(known, wanted); });
    // A name differing only in letter case gets the format of the first spelling, which is the one
    // kept.
    if (found != names.end()) return static_cast<CLIPFORMAT>(FirstRegisteredFormat + (found - names.begin()));
    // At 16384 names, formats 0xC000 to 0xFFFF are used up and a further one would not fit in 16
    // bits.
    if (names.size() >= 0x10000u - FirstRegisteredFormat) return 0;
    names.push_back(wanted);
    return static_cast<CLIPFORMAT>(FirstRegisteredFormat + names.size() - 1);
}

int GetClipboardFormatNameW(CLIPFORMAT format, char16_t* buffer, int maxCount) {
    const std::scoped_lock guard(RegistryLock());
    const auto& names = RegisteredNames();
    if (format < FirstRegisteredFormat || !buffer || maxCount < 2) return 0;
    const std::size_t index = format - FirstRegisteredFormat;
    if (index >= names.size()) return 0;
    // For example, "Files" with maxCount 4 copies "Fil" and the terminator, and answers 3.
    const std::size_t length = std::min(names[index].size(), static_cast<std::size_t>(maxCount - 1));
    std::copy_n(names[index].begin(), length, buffer);
    buffer[length] = u'\0';
    return static_cast<int>(length);
}
