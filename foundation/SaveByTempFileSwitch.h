#pragma once
// The switch of a safe save: the written file takes the target's name, and
// the replaced target the backup's, so that at every instant the target's
// name holds a whole version (the old or the new), and an older backup stays
// under its name until the new backup takes that name in one rename.
//
// With hard links the backup is a second name of the replaced file: linked
// under a temporary name, renamed over the older backup, and then the new
// file renamed over the target (without a backup, the second name stays a
// temporary one). Where the file system has no hard links (FAT, some FUSE
// and network mounts), the backup is a synced copy of the replaced file
// instead, taking the same two renames. Either way the folder's entries
// reach the disk after the last rename, and only then do the second names
// kept for undoing the switch go.

#include "foundation/SaveByTempFileNames.h"
#include "platform/FileMetadata.h"
#include "platform/PlainFile.h"
#include "platform/UnicodeString.h"

namespace orvik {

class TSaveByTempFileSwitch {
public:
    enum class TOutcome {
        Unchanged,  // the folder is as it was (nothing moved, or all moved back)
        Switched,   // the new file holds the target's name, and all reached the disk
        Unsynced,   // switched, but the folder's entries may not have reached the disk
    };

    // folder is the target's folder, open and locked (or not open, where
    // it cannot be read); names gives the temporary names.
    TSaveByTempFileSwitch(TPlainFile& folder, const TSaveTemporaryNames& names) : folder_(folder), names_(names) {}

    // Puts newFile in the place of target. A target that exists has the
    // metadata original (its copy, where a backup must be copied, takes it
    // too) and is replaced, kept as backup when backup is not empty;
    // otherwise the target's name must still be free. Every step that fails,
    // the folder's sync included, undoes the earlier ones (the new file then
    // goes back to its name, or, when it replaced a file, is gone), except
    // without hard links: there an older backup may already have given way
    // to the copy, and a switch whose sync failed stays (Unsynced).
    TOutcome Run(const UnicodeString& newFile, const UnicodeString& target, const TFileMetadata* original,
                 const UnicodeString& backup);

private:
    TOutcome New(const UnicodeString& newFile, const UnicodeString& target);
    TOutcome Replacing(const UnicodeString& newFile, const UnicodeString& target, const TFileMetadata& original,
                       const UnicodeString& backup, bool olderExists);
    // A second name (or, without hard links, a synced copy) of the file at
    // path, under a temporary name; answers that name.
    UnicodeString LinkBeside(const UnicodeString& path) const;
    UnicodeString CopyBeside(const UnicodeString& path, const TFileMetadata& original) const;
    bool SyncFolder();

    TPlainFile& folder_;
    const TSaveTemporaryNames& names_;
};

}  // namespace orvik
