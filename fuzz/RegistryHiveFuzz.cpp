// Reads arbitrary bytes as a registry file. Beyond "no crash, no hang": the
// text written from what was read reads back sound (nothing of it is taken
// as damage), holds the same keys, names and values, and writes the same
// text again. The same bytes taken as UTF-16 units make a key name, a value
// name and a text (any units: escaped bytes of a name that spell a
// character together, lone surrogates, control characters): a value that
// could be set reads back under its own name as itself.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/RegistryHive.h"

namespace {

void CheckWrittenFileReadsBack(std::string_view bytes) {
    const TRegistryHive first = TRegistryHive::Parse(bytes);
    const std::string written = first.Format();
    const TRegistryHive second = TRegistryHive::Parse(written);
    if (second.Damaged()) std::abort();
    if (!(second == first)) std::abort();
    if (second.Format() != written) std::abort();
}

// The first two bytes give the lengths (in units) of the key name and the
// value name; the rest, as UTF-16 units, holds them and then the text.
void CheckSetValueReadsBack(std::string_view bytes) {
    if (bytes.size() < 2) return;
    const size_t keyLength = static_cast<unsigned char>(bytes[0]) % 8;
    const size_t nameLength = static_cast<unsigned char>(bytes[1]) % 16;
    bytes.remove_prefix(2);
    std::u16string units(bytes.size() / 2, u'\0');
    std::memcpy(units.data(), bytes.data(), units.size() * 2);
    const std::u16string_view all = units;
    const std::u16string_view key = all.substr(0, keyLength);
    const std::u16string_view name = all.substr(std::min(all.size(), keyLength), nameLength);
    const std::u16string_view text = all.substr(std::min(all.size(), keyLength + nameLength));

    const TRegistryHive::KeyPath path = {UnicodeString(u"Software"), UnicodeString(key.empty() ? u"k" : key)};
    TRegistryValue value;
    value.Text = UnicodeString(text);
    TRegistryHive hive;
    if (!hive.SetValue(path, UnicodeString(name), value)) return;
    const TRegistryHive read = TRegistryHive::Parse(hive.Format());
    const TRegistryValue* found = read.FindValue(path, UnicodeString(name));
    if (read.Damaged() || found == nullptr || !(*found == value)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckWrittenFileReadsBack(bytes);
    CheckSetValueReadsBack(bytes);
    return 0;
}
