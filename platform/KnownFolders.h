#pragma once
// The current user's folders, found by the XDG rules, and the running
// program's file. Each is empty when the system cannot tell it.

#include "platform/UnicodeString.h"

// $HOME, or the home folder of the user's account entry.
UnicodeString GetHomeFolder();
// The roaming application-data folder: $XDG_CONFIG_HOME when it is an
// absolute path, else ~/.config.
UnicodeString GetRoamingAppDataFolder();
// XDG_DOCUMENTS_DIR from user-dirs.dirs in the config folder ("$HOME/..." or
// an absolute path), else ~/Documents.
UnicodeString GetDocumentsFolder();
// The running program's file (/proc/self/exe), or the path given to
// OverrideProgramFilePath.
UnicodeString GetProgramFilePath();
// Lets tests place the program elsewhere; the empty path restores the real one.
void OverrideProgramFilePath(const UnicodeString& path);
