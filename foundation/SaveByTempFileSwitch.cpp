#include "foundation/SaveByTempFileSwitch.h"

#include <sys/stat.h>

#include <cerrno>
#include <initializer_list>

#include "platform/Exceptions.h"
#include "platform/SysUtils.h"

namespace orvik {

namespace {

using TOutcome = TSaveByTempFileSwitch::TOutcome;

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

UnicodeString QuotedPath(const UnicodeString& path) { return u"\"" + path.Shown() + u"\""; }

}  // namespace

TSaveByTempFileSwitch::TResult TSaveByTempFileSwitch::Run(const UnicodeString& newFile, const UnicodeString& target,
                                                          const TFileMetadata* original, const UnicodeString& backup) {
    try {
        if (original == nullptr) return New(newFile, target);
        struct stat older {};
        const bool olderExists = !backup.IsEmpty() && PathStatus(backup, older);
        if (olderExists && S_ISDIR(older.st_mode))
            return {TOutcome::Unchanged, QuotedPath(backup) + u" is a folder, which a backup never replaces"};
        const UnicodeString refusal = StickyFolderRefusal(target, olderExists ? backup : UnicodeString());
        if (!refusal.IsEmpty()) return {TOutcome::Unchanged, refusal};
        struct stat current {};
        if (olderExists && PathStatus(target, current) && current.st_dev == older.st_dev &&
            current.st_ino == older.st_ino) {
            // The backup's name is a second name of the target already.
            return Replacing(newFile, target, *original, UnicodeString(), false);
        }
        return Replacing(newFile, target, *original, backup, olderExists);
    } catch (const EInOutError& error) {
        return {TOutcome::Unchanged, error.Reason()};
    }
}

TSaveByTempFileSwitch::TResult TSaveByTempFileSwitch::New(const UnicodeString& newFile, const UnicodeString& target) {
    RenameWithoutReplacing(newFile, target);
    UnicodeString failure;
    try {
        SyncFolder();
        return {TOutcome::Switched, {}};
    } catch (const EInOutError& error) {
        failure = error.Reason();
    }
    try {
        RenameWithoutReplacing(target, newFile);
    } catch (const EInOutError&) {
        return {TOutcome::Unsynced, failure};
    }
    SyncFolderQuietly();
    return {TOutcome::Unchanged, failure};
}

TSaveByTempFileSwitch::TResult TSaveByTempFileSwitch::Replacing(const UnicodeString& newFile,
                                                                const UnicodeString& target,
                                                                const TFileMetadata& original,
                                                                const UnicodeString& backup, bool olderExists) {
    // A second name of the replaced file where the file system has hard
    // links: it becomes the backup, or without one undoes the switch until
    // the folder's entries are on the disk.
    UnicodeString replacedLink;
    try {
        replacedLink = LinkBeside(target);
    } catch (const EInOutError& error) {
        if (!LinkRefused(error.ErrorCode)) throw;
    }
    // What takes the backup's name: that second name, or a synced copy.
    const UnicodeString newBackup =
        backup.IsEmpty() || !replacedLink.IsEmpty() ? replacedLink : CopyBeside(target, original);
    // The older backup under a temporary name while the switch may still be undone.
    UnicodeString keptOlder;
    if (!backup.IsEmpty()) {
        try {
            if (olderExists)
                keptOlder = ReplaceKeepingOlder(newBackup, backup);
            else
                RenameReplacing(newBackup, backup);
        } catch (const EInOutError&) {
            // A temporary name: what cannot go now goes with the next save.
            DeleteFile(newBackup);
            throw;
        }
    }
    try {
        RenameReplacing(newFile, target);
    } catch (const EInOutError&) {
        if (backup.IsEmpty())
            DeleteFile(replacedLink);
        else if (!keptOlder.IsEmpty())
            RenameBackQuietly(keptOlder, backup);
        else
            DeleteFile(backup);
        throw;
    }
    // Done once the folder's entries are on the disk and the names kept for
    // undoing the switch are gone.
    const UnicodeString leftOver = backup.IsEmpty() ? replacedLink : keptOlder;
    UnicodeString failure;
    try {
        SyncFolder();
        if (!leftOver.IsEmpty()) RemoveFile(leftOver);
        return {TOutcome::Switched, {}};
    } catch (const EInOutError& error) {
        failure = error.Reason();
    }
    // Undone: the replaced file (or its copy) back under the target's name,
    // the older backup under its own. Without hard links and without a
    // backup, the replaced file has no name left to go back under.
    const UnicodeString replaced = backup.IsEmpty() ? replacedLink : backup;
    if (replaced.IsEmpty()) return {TOutcome::Unsynced, failure};
    try {
        RenameReplacing(replaced, target);
        if (!keptOlder.IsEmpty()) RenameReplacing(keptOlder, backup);
    } catch (const EInOutError&) {
        return {TOutcome::Unsynced, failure};
    }
    SyncFolderQuietly();
    return {TOutcome::Unchanged, failure};
}

UnicodeString TSaveByTempFileSwitch::StickyFolderRefusal(const UnicodeString& target,
                                                         const UnicodeString& olderBackup) {
    struct stat folder {};
    if (!PathStatus(ExtractFilePath(target) + u".", folder)) return {};
    for (const UnicodeString& path : {target, olderBackup}) {
        struct stat entry {};
        if (path.IsEmpty() || !PathStatus(path, entry) || MayMoveEntry(folder, entry)) continue;
        return QuotedPath(path) +
               u" belongs to another user, in a folder with the sticky bit (as /tmp): only that user or the "
               u"folder's owner may replace it";
    }
    return {};
}

UnicodeString TSaveByTempFileSwitch::ReplaceKeepingOlder(const UnicodeString& newBackup,
                                                         const UnicodeString& backup) const {
    UnicodeString kept;
    try {
        kept = LinkBeside(backup);
    } catch (const EInOutError& error) {
        if (!LinkRefused(error.ErrorCode)) throw;
        try {
            ExchangeNames(newBackup, backup);
            return newBackup;
        } catch (const EInOutError& refused) {
            if (!OperationUnsupported(refused.ErrorCode)) throw;
        }
        struct stat older {};
        if (!PathStatus(backup, older)) RaiseInOutError("Cannot read file", backup, ENOENT);
        kept = CopyBeside(backup, TFileMetadata::Of(backup, older));
    }
    try {
        RenameReplacing(newBackup, backup);
    } catch (const EInOutError&) {
        DeleteFile(kept);
        throw;
    }
    return kept;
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

void TSaveByTempFileSwitch::SyncFolder() {
    if (folder_.IsOpen()) folder_.Sync();
}

void TSaveByTempFileSwitch::SyncFolderQuietly() {
    try {
        SyncFolder();
    } catch (const EInOutError&) {
    }
}

}  // namespace orvik
