/*
 * Keeps the arguments in one function-local static list; the setters replace it whole, and
 * ParamCount and ParamStr read it with indices that start at 1.
 */
#include "app/CommandLine.h"

#include <utility>

namespace {

std::vector<UnicodeString>& Arguments() {
    static std::vector<UnicodeString> arguments;
    return arguments;
}

}  // namespace

void SetCommandLine(int argc, const char* const* argv) {
    std::vector<UnicodeString> arguments;
    // Starting at 1 skips argv[0], the program path.
    for (int i = 1; i < argc; ++i) arguments.push_back(UnicodeString::FromFileName(argv[i]));
    SetCommandLineArguments(std::move(arguments));
}

void SetCommandLineArguments(std::vector<UnicodeString> arguments) { Arguments() = std::move(arguments); }

int ParamCount() { return static_cast<int>(Arguments().size()); }

UnicodeString ParamStr(int index) {
    // Index 1 is element 0, so 0, negatives and any index past the count give an empty string.
    if (index < 1 || index > ParamCount()) return UnicodeString();
    return Arguments()[static_cast<size_t>(index - 1)];
}
