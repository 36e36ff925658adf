#pragma once
// The program's command line: every argument after the program path is the
// path of a file to convert. The entry takes them before the GUI toolkit sees
// the arguments, so that none is taken for one of the toolkit's own options.

#include <vector>

#include "platform/UnicodeString.h"

// Keeps arguments 1 to argc - 1, bytes as the system passes them: UTF-8
// where they are, the other bytes kept as UnicodeString::FromFileName does.
void SetCommandLine(int argc, const char* const* argv);
void SetCommandLineArguments(std::vector<UnicodeString> arguments);

// The number of arguments after the program path.
int ParamCount();
// Argument 1 to ParamCount(); empty outside that range.
UnicodeString ParamStr(int index);
