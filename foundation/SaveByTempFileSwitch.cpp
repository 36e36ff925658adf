#include "foundation/SaveByTempFileSwitch.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/Exceptions.h"
#include "platform/SysUtils.h"

namespace orvik {

namespace {

// Errors by which link(2) says that this file system (or this file) takes
// no further hard link, so that a copy has to serve.
bool LinkRefused(int error) { return OperationUnsupported(error) || error == EXDEV || error == EMLINK; }

// Renaming back what a failed step moved: where even that fails, the name
// is one of the pattern and goes with the next save.
void RenameBackQuietly(const UnicodeString& from, const UnicodeString& to) {
    try {
        RenameReplacing(from, to);
    } catch (const EInOutError&) {
    }
}

}  // namespace

TSaveByTempFileSwitch::TOutcome TSaveByTempFileSwitch::Run(const UnicodeString& newFile, const UnicodeString& target,
                                                           const TFileMetadata* original, const UnicodeString& backup) {
    try {
        if (original == nullptr) return New(newFile, target);
        struct stat older {};
        const bool olderExists = !backup.IsEmpty() && PathStatus(backup, older);
        // A folder under the backup's name is never replaced.
        if (olderExists && S_ISDIR(older.st_mode)) return TOutcome::Unchanged;
        struct stat current {};
        if (olderExists && PathStatus(target, current) && current.st_dev == older.st_dev &&
            current.st_ino == older.st_ino) {
            // The backup's name is a second name of the target already.
            return Replacing(newFile, target, *original, UnicodeString(), false);
        }
        return Replacing(newFile, target, *original, backup, olderExists);
    } catch (const EInOutError&) {
        return TOutcome::Unchanged;
    }
}

TSaveByTempFileSwitch::TOutcome TSaveByTempFileSwitch::New(const UnicodeString& newFile, const UnicodeString& target) {
    RenameWithoutReplacing(newFile, target);
    if (SyncFolder()) return TOutcome::Switched;
    try {
        RenameWithoutReplacing(target, newFile);
    } catch (const EInOutError&) {
        return TOutcome::Unsynced;
    }
    SyncFolder();
    return TOutcome::Unchanged;
}

TSaveByTempFileSwitch::TOutcome TSaveByTempFileSwitch::Replacing(const UnicodeString& newFile,
                                                                 const UnicodeString& target,
                                                                 const TFileMetadata& original,
                                                                 const UnicodeString& backup, bool olderExists) {
    // A second name of the replaced file: the backup, or without one a
    // temporary name that undoes the switch until it is done.
    UnicodeString second;
    bool linked = true;
    try {
        second = LinkBeside(target);
    } catch (const EInOutError& error) {
        if (!LinkRefused(error.ErrorCode)) throw;
        linked = false;
        if (!backup.IsEmpty()) second = CopyBeside(target, original);
    }
    // A second name of the older backup, to put it back should the switch
    // be undone.
    UnicodeString kept;
    try {
        if (linked && olderExists) kept = LinkBeside(backup);
        if (!backup.IsEmpty()) {
            RenameReplacing(second, backup);
            second = backup;
        }
    } catch (const EInOutError&) {
        // Temporary names: what cannot go now goes with the next save.
        DeleteFile(second);
        DeleteFile(kept);
        throw;
    }
    try {
        RenameReplacing(newFile, target);
    } catch (const EInOutError&) {
        if (backup.IsEmpty())
            DeleteFile(second);
        else if (!kept.IsEmpty())
            RenameBackQuietly(kept, backup);
        else if (!olderExists)
            DeleteFile(backup);
        throw;
    }
    // Without links nothing can go back: the replaced file has no name left
    // but the backup's copy.
    if (!linked) return SyncFolder() ? TOutcome::Switched : TOutcome::Unsynced;
    const UnicodeString leftOver = backup.IsEmpty() ? second : kept;
    if (SyncFolder() && (leftOver.IsEmpty() || DeleteFile(leftOver))) return TOutcome::Switched;
    // The replaced file back under the target's name, the older backup
    // under its own.
    try {
        RenameReplacing(second, target);
        if (!kept.IsEmpty()) RenameReplacing(kept, backup);
    } catch (const EInOutError&) {
        return TOutcome::Unsynced;
    }
    SyncFolder();
    return TOutcome::Unchanged;
}

UnicodeString TSaveByTempFileSwitch::LinkBeside(const UnicodeString& path) const {
    return names_.Take([&](const UnicodeString& name) { LinkFile(path, name); });
}

UnicodeString TSaveByTempFileSwitch::CopyBeside(const UnicodeString& path, const TFileMetadata& original) const {
    TPlainFile copy = names_.Create(0600);
    try {
        struct stat status {};
        const TPlainFile source = TPlainFile::OpenRegular(path, status);
        source.CopyTo(copy, 0, status.st_size);
        original.GiveTo(copy);
        original.GiveTimesTo(copy);
        copy.Sync();
        const UnicodeString name = copy.Path();
        copy.Close();
        return name;
    } catch (const EInOutError&) {
        DeleteFile(copy.Path());
        throw;
    }
}

bool TSaveByTempFileSwitch::SyncFolder() {
    if (!folder_.IsOpen()) return true;
    try {
        folder_.Sync();
        return true;
    } catch (const EInOutError&) {
        return false;
    }
}

}  // namespace orvik
