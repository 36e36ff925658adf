#pragma once
// Saving a file so that a failed or interrupted write never damages the file
// already there: the new content goes into a temporary file in the target's
// folder, and only a complete, synced write is moved into the target's place,
// the previous target kept as "<name>.bak".
//
// The temporary file has no name where the file system allows it (O_TMPFILE):
// TempFile then names it through /proc/self/fd while the object holds it, and
// a save that dies leaves nothing behind. It takes a name only at the switch.
// Elsewhere it is named after its target (".report.pdf.OV~a1B2c3", see
// SaveByTempFileNames.h), held locked while its saver lives, and the next
// save of that target removes those that dead savers left.
//
// A target that is a symbolic link (or a chain of them) stands for the file
// it names: that file is replaced, its temporary file and backup sit in its
// folder, and the link stays. The new file takes the replaced file's owner
// and group (as far as the process may set them; a group that cannot be kept
// gets no rights), its access list and extended attributes, and its mode
// bits, never granting more than the old file did (see FileMetadata.h); a new
// file gets the usual default (0666 less the umask). Content and metadata
// reach the disk before the switch, the folder's entries after it.
//
// The switch runs under an exclusive advisory lock (flock) on the target's
// folder, so that savers in one folder take turns without any lock file
// (where a file system has no locks, the check below still runs), and first
// checks that the file under the target's name is still the one the save
// started from (device, inode, size, modification time; for an edit in
// place, the version loaded): otherwise nothing is changed. At every instant
// the target's name holds a whole version, the old or the new, and an older
// backup keeps its name until the new backup takes it in one rename (see
// SaveByTempFileSwitch.h).
//
// The backup is the target with its extension replaced by ".bak"; a target
// whose own extension is ".bak" (x.bak) gets x.bak.bak. Where that name would
// be too long, its start is shortened (see SaveByTempFileNames.h).

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/SaveByTempFileNames.h"
#include "platform/FileMetadata.h"
#include "platform/MemoryStream.h"
#include "platform/PlainFile.h"
#include "platform/SaveOutcome.h"
#include "platform/UnicodeString.h"

namespace orvik {

// Why a Prepare or Commit failed.
enum class TSaveFailure {
    None,        // it did not fail
    Changed,     // the file under the target's name is no longer the one the save started from (or loaded)
    Unwritable,  // the new content could not be written, synced or put in place
};

class TSaveByTempFile {
public:
    TSaveByTempFile();
    explicit TSaveByTempFile(const UnicodeString& prefix);
    virtual ~TSaveByTempFile();

    // For saving a file that was loaded earlier: when the target turns out
    // to be that file (an edit in place, by path or by inode), Commit replaces
    // it only while it is still exactly the version loaded. Call before Prepare.
    void SetLoadedFile(const UnicodeString& path, const TFileIdentity& loaded);
    // Where the loaded file's status cannot show every change (see
    // ChangeStamps.h): unchanged tells, by its bytes, whether the loaded
    // file is still the version loaded, and Commit asks it, under the
    // folder's lock, before it replaces that file (false: Changed).
    void SetLoadedContentCheck(std::function<bool()> unchanged) { LoadedContentCheck = std::move(unchanged); }
    // Names the target and creates the temporary file (the target's missing
    // folders too), which the caller then writes by the path TempFile. With
    // direct the caller writes the target itself. False when no temporary
    // file could be made (the folders made for it are removed again), the
    // target (after its links) is not a regular file, or it is a link
    // leading nowhere.
    bool Prepare(const UnicodeString& file, bool direct);
    // Puts the written temporary file in the target's place. False when the
    // new content did not reach the target's name, GetFailure telling why:
    // the folder is then as it was (an older backup included; without hard
    // links the target may be back as its synced copy) but for the temporary
    // file, which Commit never deletes (Abort does). Also false when the
    // folder's entries could not be synced after a switch that cannot be
    // undone (no hard links and no backup): the new content holds the name,
    // but may not after a crash. After a false Commit only Abort is left to
    // call.
    bool Commit(bool makeBackup);
    // Why the last Prepare or Commit returned false; None after a success.
    TSaveFailure GetFailure() const { return Failure; }
    // The same for a person: the system call that failed with the system's
    // reason ("rename(\"…\", \"…\"): No space left on device"), or what the
    // save refused and why; empty after a success.
    const UnicodeString& GetFailureReason() const { return FailureReason; }
    // Deletes the temporary file, and the folders that this save made for
    // the target, as far as they are empty and no other save is switching
    // there (a save into such a folder makes it again when it finds it gone).
    void Abort();

    // The whole save of the stream's content; on failure nothing but what
    // was there before is left.
    static bool SaveStream(const UnicodeString& file, TMemoryStream* stream);
    // SaveStream, answering why it failed: the reason of the failed
    // Prepare, write or Commit (see GetFailureReason).
    static TSaveOutcome SaveStreamChecked(const UnicodeString& file, TMemoryStream* stream);
    // A random name of eight characters (the prefix's first four at most,
    // then random ones) plus "." and extension, not yet present in folder.
    // Throws EProgrammingError when the folder is missing or 1000 names are
    // all taken.
    static UnicodeString MakeUniqueFileName(const UnicodeString& folder, const UnicodeString& prefix, bool create,
                                            const UnicodeString& extension);
    static bool GetBackFileHidden();
    static void SetBackFileHidden(bool value);

    UnicodeString Prefix;
    UnicodeString TargetFile;
    // The path to write the new content to (create or truncate, then write):
    // from a successful Prepare until Commit or Abort. A /proc/self/fd name
    // for an unnamed temporary file, emptied by Abort.
    UnicodeString TempFile;

private:
    bool IsDirect() const { return !TempFile.IsEmpty() && TempFile == TargetFile; }
    // Records why the save failed; false.
    bool Fail(TSaveFailure failure, const UnicodeString& reason);
    // The same for the exception being handled; only inside a catch block.
    bool FailByCurrentException();
    bool PrepareTemporary(const UnicodeString& file);
    // Makes the temporary file in folder, and the folder again where a
    // failed save that had made it removed it meanwhile.
    void CreateTemporaryInFolder(const UnicodeString& folder, mode_t mode);
    void CreateTemporary(const UnicodeString& folder, mode_t mode);
    // Makes the folder's missing folders, adding them to MadeFolders.
    void MakeMissingFolders(const UnicodeString& folder);
    // Removes the folders that this save made, deepest first, each under
    // the lock that saves take on it and while it is empty.
    void RemoveMadeFolders();
    struct TLockedFolder {
        TPlainFile Folder;  // not open where it cannot be read
        bool Locked = false;
    };
    // The target's folder, open and locked where it can be. A failed save
    // removes a folder that it made under this lock once nothing is in it,
    // and an unnamed temporary file does not count there (rmdir takes no
    // heed of it): a folder removed before this save took the lock is made
    // again. Raises EInOutError.
    TLockedFolder LockTargetFolder();
    bool IsLoadedFile(const UnicodeString& resolved, const struct stat* status) const;
    std::optional<TFileMetadata> MakeDurable();
    bool StillAsPrepared() const;
    bool TemporaryStillOurs() const;
    void NameTemporary();
    bool Switch(bool makeBackup, TPlainFile& folder, const TFileMetadata* original);
    TSaveTemporaryNames Names() const { return TSaveTemporaryNames(Resolved, Prefix); }
    UnicodeString BackupName() const;

    TSaveFailure Failure = TSaveFailure::None;
    UnicodeString FailureReason;
    // The temporary file, held open (and locked, when it has a name) from
    // Prepare until the switch.
    TPlainFile Temporary;
    // Whether TempFile is the /proc name of an unnamed temporary file.
    bool Unnamed = false;
    // The folders that Prepare made, the deepest last.
    std::vector<UnicodeString> MadeFolders;
    // The file that the target path names (its links followed).
    UnicodeString Resolved;
    // Whether a file stood there when the save started, and which.
    bool ExpectExisting = false;
    TFileIdentity Expected;
    // The file loaded earlier, when the caller named one, and whether the
    // target is that file.
    UnicodeString LoadedPath;
    TFileIdentity Loaded;
    std::function<bool()> LoadedContentCheck;
    bool ReplacesLoaded = false;

    static unsigned char BackFileHidden;
};

}  // namespace orvik
