#pragma once
// The files that hold a program's settings (the registry file, a program's
// JSON settings): read whole, but only up to a sane size, and when one cannot
// be read, kept aside under a name that no later save touches, with a notice
// for the user that the program shows once.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/UnicodeString.h"

enum class TFileRead {
    Read,        // bytes hold the whole file
    Missing,     // nothing has that name (or a link there leads nowhere)
    Unreadable,  // there, but not a regular file, or it cannot be opened or read
    TooLarge,    // more than the limit: nothing of it was read
};

// Reads the whole regular file at path (links followed) into bytes when it
// holds at most limit bytes; a larger file is refused by its size, before
// anything is read. Never raises; bytes is empty unless Read.
TFileRead ReadFileUpTo(const UnicodeString& path, int64_t limit, std::string& bytes);

// A settings file that could not be read, and where it was kept.
struct TDamagedFileNotice {
    UnicodeString File;
    // Empty when it could not be kept.
    UnicodeString KeptAs;
};

class TSettingsFiles {
public:
    // Settings files beyond this size are taken as damaged without reading.
    static constexpr int64_t MaxSize = 16 * 1024 * 1024;

    // Keeps the file at path (its links followed) aside as "<file>.damaged",
    // or ".damaged-2" up to ".damaged-100" when that name is taken: a hard
    // link, so that the file stays in place until its replacement is
    // complete, or a copy where the file system has no hard links. A file
    // already kept under one of those names is not kept again. Records a
    // notice for the user unless one was recorded for the same version of
    // the file under that path (device, inode, size, modification time)
    // since the process started.
    // Answers the name kept, or empty when the file could not be kept: the
    // caller must then not write over it.
    static UnicodeString KeepDamaged(const UnicodeString& path);

    // The notices recorded since the last call, oldest first. Thread-safe.
    static std::vector<TDamagedFileNotice> TakeNotices();
};
