#pragma once
// The names that a safe save gives its files beside the target while they
// are not yet in place: "." + the target's name + "." + the first three
// characters of the save's prefix + six random characters from [0-9A-Za-z],
// as in ".report.pdf.OV~a1B2c3". Each says whose it is, so that the next
// save of that target can find and remove what an interrupted save left,
// and nothing else.
//
// A living saver holds an exclusive lock (flock) on the file behind each
// such name whenever the folder's lock does not cover it, so that stale
// files are those that can be locked at once.
//
// Names are counted in the bytes that the system has for them, 255 at most:
// where the target's name leaves no room, its start is shortened (in whole
// characters) in these names and in the backup's name, the same way for
// the same target every time.

#include <functional>

#include "platform/PlainFile.h"
#include "platform/UnicodeString.h"

namespace orvik {

// The backup's path for the target path (its links already followed): the
// target with its extension replaced by ".bak", or with ".bak" added to a
// name whose extension is ".bak" already (x.bak.bak). A name that would
// pass 255 bytes keeps only as much of its part before ".bak" as fits (and
// one character less where that would be the target's own name).
UnicodeString SaveBackupName(const UnicodeString& target);

class TSaveTemporaryNames {
public:
    // For the target path (its links already followed) and a save's prefix.
    TSaveTemporaryNames(const UnicodeString& target, const UnicodeString& prefix);

    // Calls make with a path of the pattern in the target's folder, again
    // with another path while make raises EInOutError with EEXIST, and
    // answers the path that make took. Raises what make raised otherwise.
    UnicodeString Take(const std::function<void(const UnicodeString& path)>& make) const;
    // Creates a new file of the pattern with mode (less the umask), open
    // for reading and writing; its Path() is its name. Raises EInOutError.
    TPlainFile Create(mode_t mode) const;
    // Whether a file name (without folder) is one of the pattern.
    bool IsOne(const UnicodeString& name) const;
    // Removes the files of the pattern in folder (the target's, open) that
    // no saver holds any more, keep aside. Call under the folder's lock.
    // A file that cannot be opened, locked or removed is left.
    void RemoveStale(const TPlainFile& folder, const UnicodeString& keep) const;

private:
    UnicodeString folder_;
    // Everything of a name before its random part.
    UnicodeString start_;
};

}  // namespace orvik
