// Reads arbitrary bytes as a registry file. Beyond "no crash, no hang": the
// text written from what was read reads back sound (nothing of it is taken
// as damage) and writes the same text again.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/RegistryHive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TRegistryHive first = TRegistryHive::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string written = first.Format();
    const TRegistryHive second = TRegistryHive::Parse(written);
    if (second.Damaged()) std::abort();
    if (second.Format() != written) std::abort();
    return 0;
}
