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
// instead, taking the same two renames. Until the switch is done the older
// backup stays under a temporary name too: a second name of it, or where
// there are no hard links the name its replacement had (the two exchanged
// in one rename), or where the file system cannot exchange names either a
// synced copy. Either way the folder's entries reach the disk after the last
// rename, and only then do the names kept for undoing the switch go.
//
// In a folder with the sticky bit (as /tmp) the switch is refused before
// any name is made when it would have to move a name of another user's
// file (the target or the older backup): the kernel would refuse that
// rename, and the removal of the second name made for it as well.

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
    struct TResult {
        TOutcome Outcome = TOutcome::Unchanged;
        // Why it is not Switched: the failed call and the system's reason,
        // or the refusal in words; empty when Switched.
        UnicodeString Reason;
    };

    // folder is the target's folder, open and locked (or not open, where
    // it cannot be read); names gives the temporary names.
    TSaveByTempFileSwitch(TPlainFile& folder, const TSaveTemporaryNames& names) : folder_(folder), names_(names) {}

    // Puts newFile in the place of target. A target that exists has the
    // metadata original (its copy, where a backup must be copied, takes it
    // too) and is replaced, kept as backup when backup is not empty;
    // otherwise the target's name must still be free. Every step that fails,
    // the folder's sync included, undoes the earlier ones (the new file then
    // goes back to its name, or, when it replaced a file, is gone; without
    // hard links the replaced file's copy then stands under its name), and
    // an older backup is back under its name. Only a switch without backup
    // and without hard links whose sync failed stays (Unsynced): the
    // replaced file has no name left to go back under.
    TResult Run(const UnicodeString& newFile, const UnicodeString& target, const TFileMetadata* original,
                const UnicodeString& backup);

private:
    TResult New(const UnicodeString& newFile, const UnicodeString& target);
    TResult Replacing(const UnicodeString& newFile, const UnicodeString& target, const TFileMetadata& original,
                      const UnicodeString& backup, bool olderExists);
    // Why a sticky folder forbids the switch over target (and olderBackup,
    // when not empty); empty when it allows it.
    static UnicodeString StickyFolderRefusal(const UnicodeString& target, const UnicodeString& olderBackup);
    // Renames newBackup over the existing backup and answers the temporary
    // name that holds the older backup meanwhile (see above). Raises
    // EInOutError with both names as they were.
    UnicodeString ReplaceKeepingOlder(const UnicodeString& newBackup, const UnicodeString& backup) const;
    // A second name (or, without hard links, a synced copy) of the file at
    // path, under a temporary name; answers that name.
    UnicodeString LinkBeside(const UnicodeString& path) const;
    UnicodeString CopyBeside(const UnicodeString& path, const TFileMetadata& original) const;
    // Raises EInOutError when the folder's entries cannot be synced.
    void SyncFolder();
    void SyncFolderQuietly();

    TPlainFile& folder_;
    const TSaveTemporaryNames& names_;
};

}  // namespace orvik
