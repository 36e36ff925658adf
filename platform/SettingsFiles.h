#pragma once
// The files that hold a program's settings (the registry file, a program's
// JSON settings): read whole, but only up to a sane size. One that is
// damaged is kept aside under a name that no later save touches; one that
// this user may not read is left where it is. Either way a notice for the
// user, which the program shows once, says so.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/UnicodeString.h"

enum class TFileRead {
    Read,        // bytes hold the whole file
    Missing,     // nothing has that name (or a link there leads nowhere)
    Denied,      // there, but this user may not open or read it (EACCES, EPERM)
    Unreadable,  // there, but not a regular file, or it cannot be opened or read
    TooLarge,    // more than the limit: nothing of it was read
};

// Reads the whole regular file at path (links followed) into bytes when it
// holds at most limit bytes; a larger file is refused by its size, before
// anything is read. Never raises; bytes is empty unless Read.
TFileRead ReadFileUpTo(const UnicodeString& path, int64_t limit, std::string& bytes);

// Why a settings file was not read.
enum class TSettingsFileFault {
    Damaged,  // its bytes could not be understood, or there were too many
    Denied,   // this user may not read it: it is no damage
};

// A settings file that could not be read, and what became of it.
struct TSettingsFileNotice {
    UnicodeString File;
    TSettingsFileFault Fault = TSettingsFileFault::Damaged;
    // Where a damaged file was kept; empty when it was not (and for a file
    // that could not be read): it is then left as it is and not written.
    UnicodeString KeptAs;
};

class TSettingsFiles {
public:
    // Settings files beyond this size are taken as damaged without reading.
    static constexpr int64_t MaxSize = 16 * 1024 * 1024;

    // Keeps the damaged file at path (its links followed) aside as
    // "<file>.damaged", or ".damaged-2" up to ".damaged-100" when that name
    // is taken: a hard link, so that the file stays in place until its
    // replacement is complete, or a copy where the file system has no hard
    // links. A file is kept once: not again when one of those names already
    // holds it (the same file, or the same bytes), nor again in this process
    // for the same version of the file under that path (device, inode, size,
    // modification time), which also gets one notice for the user.
    // Answers the name kept, or empty when the file could not be kept: the
    // caller must then not write over it.
    static UnicodeString KeepDamaged(const UnicodeString& path);

    // Records that the file at path is left as it is and not written: it
    // cannot be read (Denied), or it is damaged and was not kept aside. One
    // notice for each version of the file under that path.
    static void LeaveAlone(const UnicodeString& path, TSettingsFileFault fault);

    // Whether a notice taken in this process (TakeNotices) told that the
    // file at path, as it is now (the same version), is left as it is and
    // not written.
    static bool ToldLeftAlone(const UnicodeString& path);

    // The notices recorded since the last call, oldest first. Thread-safe.
    static std::vector<TSettingsFileNotice> TakeNotices();
};
