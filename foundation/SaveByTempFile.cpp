#include "foundation/SaveByTempFile.h"

#include <cerrno>

#include <sys/stat.h>

#include <utility>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/IOUtils.h"
#include "platform/PlainFile.h"
#include "platform/SysUtils.h"

namespace orvik {

unsigned char TSaveByTempFile::BackFileHidden = 0;

TSaveByTempFile::TSaveByTempFile() : Prefix(u"OV~") {}

TSaveByTempFile::TSaveByTempFile(const UnicodeString& prefix) : Prefix(prefix) {}

TSaveByTempFile::~TSaveByTempFile() = default;

void TSaveByTempFile::SetLoadedFile(const UnicodeString& path, const TFileIdentity& loaded) {
    LoadedPath = path;
    Loaded = loaded;
}

bool TSaveByTempFile::Prepare(const UnicodeString& file, bool direct) {
    TargetFile = file;
    const UnicodeString folder = ExtractFilePath(file);
    // A folder that cannot be made shows up when the temporary file is created.
    if (!folder.IsEmpty() && !DirectoryExists(folder)) ForceDirectories(folder);
    if (direct) {
        TempFile = file;
        return true;
    }
    try {
        const UnicodeString resolved = ResolveFileLinks(file);
        struct stat status {};
        const bool exists = PathStatus(resolved, status);
        if (exists && !S_ISREG(status.st_mode)) return false;
        ExpectExisting = exists;
        Expected = exists ? TFileIdentity::Of(status) : TFileIdentity{};
        if (IsLoadedFile(resolved, exists ? &status : nullptr)) {
            ExpectExisting = true;
            Expected = Loaded;
        }
        // Content that replaces a file is private until it takes that file's
        // mode; a new file is made with the usual default.
        TempFile = CreateUniqueFile(ExtractFilePath(resolved), Prefix.SubString(1, 3), ExpectExisting ? 0600 : 0666);
        Resolved = resolved;
        return true;
    } catch (...) {
        // Whatever failed (the file system, randomness, memory), nothing was made.
        return false;
    }
}

bool TSaveByTempFile::IsLoadedFile(const UnicodeString& resolved, const struct stat* status) const {
    if (LoadedPath.IsEmpty()) return false;
    if (status != nullptr && TFileIdentity::Of(*status).SameFile(Loaded)) return true;
    return CanonicalFilePath(resolved) == CanonicalFilePath(LoadedPath);
}

namespace {

// The target's folder, to lock and sync; not open when the process may
// write into it but not read it (mode 0300), where a save still works.
TPlainFile OpenFolderIfReadable(const UnicodeString& folder) {
    try {
        return TPlainFile::OpenFolder(folder);
    } catch (const EInOutError& error) {
        if (error.ErrorCode != EACCES) throw;
        return {};
    }
}

}  // namespace

bool TSaveByTempFile::Commit(bool makeBackup) {
    try {
        // Prepared directly: the written file already is the target; moving
        // it aside would lose it.
        if (IsDirect()) return FileExists(TargetFile);
        if (TempFile.IsEmpty() || Resolved.IsEmpty()) return false;
        MakeDurable();
        TPlainFile folder = OpenFolderIfReadable(ExtractFilePath(Resolved));
        // Without locks on this file system, or on a folder that may be
        // written but not read, the check below still runs.
        folder.Lock();
        return StillAsPrepared() && Switch(makeBackup, folder);
    } catch (...) {
        // Whatever did not move stays where it is; the new content is kept.
        return false;
    }
}

// The temporary file takes the replaced file's owner, group and mode, and
// reaches the disk with them.
void TSaveByTempFile::MakeDurable() const {
    struct stat temp {};
    TPlainFile file = TPlainFile::OpenRegular(TempFile, temp);
    struct stat target {};
    if (ExpectExisting && PathStatus(Resolved, target) && S_ISREG(target.st_mode)) {
        mode_t mode = target.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO);
        bool groupKept = temp.st_gid == target.st_gid;
        if (temp.st_uid != target.st_uid || !groupKept) {
            // The owner only where the process may give files away (root).
            if (file.TryChangeOwner(target.st_uid, target.st_gid))
                groupKept = true;
            else if (!groupKept)
                groupKept = file.TryChangeOwner(static_cast<uid_t>(-1), target.st_gid);
        }
        // Rights granted to the old file's group are not handed to another.
        if (!groupKept) mode &= ~static_cast<mode_t>(S_IRWXG);
        if (!file.TryChangeMode(mode)) RaiseInOutError("Cannot set the mode of", TempFile);
    }
    file.Sync();
    file.Close();
}

// Under the folder's lock: the target is still what the save started from.
bool TSaveByTempFile::StillAsPrepared() const {
    struct stat status {};
    const bool exists = PathStatus(Resolved, status);
    if (exists != ExpectExisting) return false;
    return !exists || TFileIdentity::Of(status) == Expected;
}

namespace {

// The renames of one switch, undone in reverse order when a later step fails.
class TRenameJournal {
public:
    bool Rename(const UnicodeString& from, const UnicodeString& to) {
        try {
            RenameWithoutReplacing(from, to);
        } catch (const EInOutError&) {
            return false;
        }
        done_.emplace_back(from, to);
        return true;
    }
    // Returns false for the caller's convenience.
    bool Undo() {
        for (auto step = done_.rbegin(); step != done_.rend(); ++step) {
            try {
                RenameWithoutReplacing(step->second, step->first);
            } catch (const EInOutError&) {
                // Nothing better to do: the other steps still go back.
            }
        }
        done_.clear();
        return false;
    }

private:
    std::vector<std::pair<UnicodeString, UnicodeString>> done_;
};

bool SyncFolder(TPlainFile& folder) {
    if (!folder.IsOpen()) return true;
    try {
        folder.Sync();
        return true;
    } catch (const EInOutError&) {
        return false;
    }
}

}  // namespace

// Old backup aside, target to the backup name (or aside without a backup),
// new content to the target, the folder synced, and only then the aside file
// deleted; every failing step puts back what the earlier ones moved.
bool TSaveByTempFile::Switch(bool makeBackup, TPlainFile& folder) {
    TRenameJournal journal;
    UnicodeString aside;
    const UnicodeString backup = BackupName();
    if (ExpectExisting && makeBackup) {
        struct stat status {};
        if (PathStatus(backup, status)) {
            // A folder under the backup's name is never moved or removed.
            if (S_ISDIR(status.st_mode)) return false;
            aside = MakeAsideName();
            if (!journal.Rename(backup, aside)) return false;
        }
        if (!journal.Rename(Resolved, backup)) return journal.Undo();
    } else if (ExpectExisting) {
        aside = MakeAsideName();
        if (!journal.Rename(Resolved, aside)) return false;
    }
    if (!journal.Rename(TempFile, Resolved) || !SyncFolder(folder)) return journal.Undo();
    if (!aside.IsEmpty()) {
        if (!DeleteFile(aside)) return journal.Undo();
        SyncFolder(folder);
    }
    if (ExpectExisting && makeBackup && BackFileHidden == 1) {
        try {
            TFile::SetAttributes(backup, faHidden);
        } catch (const Exception&) {
            // The new content is in place; a backup left visible is no failure.
        }
    }
    return true;
}

UnicodeString TSaveByTempFile::BackupName() const {
    const UnicodeString backup = ChangeFileExt(Resolved, u".bak");
    return backup == Resolved ? Resolved + u".bak" : backup;
}

// A free name in the target's folder; the folder's lock keeps it free.
UnicodeString TSaveByTempFile::MakeAsideName() const {
    const UnicodeString start = ExtractFilePath(Resolved) + Prefix.SubString(1, 3);
    struct stat status {};
    UnicodeString path;
    do {
        path = start + TPath::GetRandomFileName();
    } while (PathStatus(path, status));
    return path;
}

void TSaveByTempFile::Abort() {
    // Prepared directly, the temporary file is the target: never delete it.
    if (IsDirect()) return;
    if (!TempFile.IsEmpty()) DeleteFile(TempFile);
}

bool TSaveByTempFile::SaveStream(const UnicodeString& file, TMemoryStream* stream) {
    TSaveByTempFile save;
    save.Prepare(file, false);
    try {
        if (stream == nullptr || save.TempFile.IsEmpty()) throw EInOutError(u"No temporary file");
        stream->SaveToFile(save.TempFile);
    } catch (...) {
        save.Abort();
        return false;
    }
    if (save.Commit(true)) return true;
    // The content is still in the stream: nothing is lost with the temporary file.
    save.Abort();
    return false;
}

UnicodeString TSaveByTempFile::MakeUniqueFileName(const UnicodeString& folder, const UnicodeString& prefix, bool create,
                                                  const UnicodeString& extension) {
    if (!DirectoryExists(folder)) throw false;
    const UnicodeString start = prefix.SubString(1, 4);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        UnicodeString name = start + TPath::GetRandomFileName().SubString(1, 8 - start.Length());
        if (!extension.IsEmpty()) name += u"." + extension;
        const UnicodeString path = TPath::Combine(folder, name);
        if (FileExists(path)) continue;
        if (create) TFile::Create(path);
        return path;
    }
    throw false;
}

bool TSaveByTempFile::GetBackFileHidden() { return BackFileHidden != 0; }

void TSaveByTempFile::SetBackFileHidden(bool value) { BackFileHidden = value ? 1 : 0; }

}  // namespace orvik
