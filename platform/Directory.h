#pragma once
// Folder enumeration and whole-folder copy (TDirectory of the run-time
// library). On this system a name beginning with a point is hidden; entries
// that are neither files nor folders (pipes, sockets, devices, dangling links)
// count as system entries. Links are followed.

#include <vector>

#include "platform/UnicodeString.h"

struct TSearchEntry {
    UnicodeString Name;
    bool Directory = false;
    bool Hidden = false;
    bool System = false;
};

struct TDirectory {
    // The names of every entry but "." and "..", in the order the system
    // lists them; false when the folder cannot be read (whole).
    static bool GetNames(const UnicodeString& folder, std::vector<UnicodeString>& names);
    // Every entry but "." and "..", in the order the system lists them; empty
    // when the folder cannot be read.
    static std::vector<TSearchEntry> GetEntries(const UnicodeString& folder);
    // Creates destination with its missing parents and copies source's whole
    // content into it, hidden entries included, replacing files of the same
    // names. System entries cannot be copied and are left out, as are
    // folders nested deeper than 64 levels (a loop of links). Raises
    // EInOutError on the first entry that cannot be copied.
    static void Copy(const UnicodeString& source, const UnicodeString& destination);
};
