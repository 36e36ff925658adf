#pragma once
// Saving a file so that a failed write never damages the file already there:
// the new content goes into a uniquely named temporary file in the target's
// folder, and only a complete write is moved into the target's place, the
// previous target kept as "<name>.bak".
//
// A target that is a symbolic link (or a chain of them) stands for the file
// it names: that file is replaced, its temporary file and backup sit in its
// folder, and the link stays. The new file takes the replaced file's mode
// bits (and owner and group, as far as the process may set them; a group
// that cannot be kept gets no rights) before it takes the name; a new file
// gets the usual default (0666 less the umask). Content and metadata reach
// the disk before the switch, the folder's entries after it.
//
// The switch runs under an exclusive advisory lock (flock) on the target's
// folder, so that savers in one folder take turns without any lock file
// (where a file system has no locks, the check below still runs), and first
// checks that the file under the target's name is still the one the save
// started from (device, inode, size, modification time; for an edit in
// place, the version loaded): otherwise nothing is changed. Every step of the
// switch that fails undoes the earlier ones, so the replaced file stays under
// its name or as the backup and no file is left under a temporary name.
//
// The backup is the target with its extension replaced by ".bak"; a target
// whose own extension is ".bak" (x.bak) gets x.bak.bak.

#include "platform/MemoryStream.h"
#include "platform/PlainFile.h"
#include "platform/UnicodeString.h"

namespace orvik {

class TSaveByTempFile {
public:
    TSaveByTempFile();
    explicit TSaveByTempFile(const UnicodeString& prefix);
    virtual ~TSaveByTempFile();

    // For saving a file that was loaded earlier: when the target turns out
    // to be that file (an edit in place, by path or by inode), Commit replaces
    // it only while it is still exactly the version loaded. Call before Prepare.
    void SetLoadedFile(const UnicodeString& path, const TFileIdentity& loaded);
    // Names the target and creates the temporary file (its folder too, when
    // missing). With direct the caller writes the target itself. False when
    // no temporary file could be made, the target (after its links) is not
    // a regular file, or it is a link leading nowhere.
    bool Prepare(const UnicodeString& file, bool direct);
    // Puts the written temporary file in the target's place. False when the
    // new content did not reach the target's name: the folder is then as it
    // was but for the temporary file, which Commit never deletes (Abort does).
    bool Commit(bool makeBackup);
    // Deletes the temporary file.
    void Abort();

    // The whole save of the stream's content; on failure nothing but what
    // was there before is left.
    static bool SaveStream(const UnicodeString& file, TMemoryStream* stream);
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
    UnicodeString TempFile;

private:
    bool IsDirect() const { return !TempFile.IsEmpty() && TempFile == TargetFile; }
    bool IsLoadedFile(const UnicodeString& resolved, const struct stat* status) const;
    void MakeDurable() const;
    bool StillAsPrepared() const;
    bool Switch(bool makeBackup, TPlainFile& folder);
    UnicodeString BackupName() const;
    UnicodeString MakeAsideName() const;

    // The file that the target path names (its links followed).
    UnicodeString Resolved;
    // Whether a file stood there when the save started, and which.
    bool ExpectExisting = false;
    TFileIdentity Expected;
    // The file loaded earlier, when the caller named one.
    UnicodeString LoadedPath;
    TFileIdentity Loaded;

    static unsigned char BackFileHidden;
};

}  // namespace orvik
