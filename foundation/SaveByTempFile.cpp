#include "foundation/SaveByTempFile.h"

#include <cerrno>

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

#include "foundation/ProgrammingError.h"
#include "foundation/SaveByTempFileSwitch.h"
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

namespace {

UnicodeString Quoted(const UnicodeString& path) { return u"\"" + path.Shown() + u"\""; }

}  // namespace

bool TSaveByTempFile::Fail(TSaveFailure failure, const UnicodeString& reason) {
    Failure = failure;
    FailureReason = reason;
    return false;
}

bool TSaveByTempFile::FailByCurrentException() {
    try {
        throw;
    } catch (const EInOutError& error) {
        return Fail(TSaveFailure::Unwritable, error.Reason());
    } catch (const std::bad_alloc&) {
        return Fail(TSaveFailure::Unwritable, u"not enough memory");
    } catch (const std::exception& error) {
        return Fail(TSaveFailure::Unwritable, UnicodeString::FromUtf8(error.what()));
    } catch (...) {
        return Fail(TSaveFailure::Unwritable, u"unexpected failure");
    }
}

bool TSaveByTempFile::Prepare(const UnicodeString& file, bool direct) {
    TargetFile = file;
    Failure = TSaveFailure::None;
    FailureReason = UnicodeString();
    MadeFolders.clear();
    // A folder that cannot be made shows up when the temporary file is created.
    MakeMissingFolders(ExtractFilePath(file));
    if (direct) {
        TempFile = file;
        return true;
    }
    try {
        if (PrepareTemporary(file)) return true;
    } catch (...) {
        // Whatever failed (the file system, randomness, memory), nothing was made.
        FailByCurrentException();
    }
    RemoveMadeFolders();
    return false;
}

bool TSaveByTempFile::PrepareTemporary(const UnicodeString& file) {
    const UnicodeString resolved = ResolveFileLinks(file);
    struct stat status {};
    const bool exists = PathStatus(resolved, status);
    if (exists && !S_ISREG(status.st_mode))
        return Fail(TSaveFailure::Unwritable, Quoted(resolved) + u" is not a regular file");
    ExpectExisting = exists;
    Expected = exists ? TFileIdentity::Of(status) : TFileIdentity{};
    ReplacesLoaded = IsLoadedFile(resolved, exists ? &status : nullptr);
    if (ReplacesLoaded) {
        ExpectExisting = true;
        Expected = Loaded;
    }
    Resolved = resolved;
    // Content that replaces a file is private until it takes that file's
    // mode; a new file is made with the usual default.
    CreateTemporaryInFolder(ExtractFilePath(resolved), ExpectExisting ? 0600 : 0666);
    return true;
}

namespace {

// Attempts at a folder that other saves remove meanwhile.
constexpr int kFolderTries = 3;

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

// Whether the open folder still has the name path ("" for the current folder).
bool StillNamed(const TPlainFile& folder, const UnicodeString& path) {
    struct stat named {};
    return PathStatus(path + u".", named) && TFileIdentity::Of(named).SameFile(TFileIdentity::Of(folder.Status()));
}

// Removes a folder that a save made, under the lock that saves take on it
// (see LockTargetFolder); false when it stays: another save holds that
// lock, or something is in it.
bool RemoveFolderIfUnused(const UnicodeString& path) {
    try {
        TPlainFile folder = OpenFolderIfReadable(path);
        if (folder.IsOpen() && folder.TryLock() == TPlainFile::TTryLock::HeldElsewhere) return false;
        RemoveFolder(path);
        return true;
    } catch (const EInOutError& error) {
        return error.ErrorCode == ENOENT;
    }
}

}  // namespace

void TSaveByTempFile::CreateTemporaryInFolder(const UnicodeString& folder, mode_t mode) {
    for (int attempt = 1;; ++attempt) {
        try {
            CreateTemporary(folder, mode);
            return;
        } catch (const EInOutError& error) {
            // Removed meanwhile by a failed save that had made it: made again.
            if (error.ErrorCode != ENOENT || attempt == kFolderTries || DirectoryExists(folder)) throw;
        }
        MakeMissingFolders(folder);
    }
}

TSaveByTempFile::TLockedFolder TSaveByTempFile::LockTargetFolder() {
    const UnicodeString path = ExtractFilePath(Resolved);
    for (int attempt = 1;; ++attempt) {
        MakeMissingFolders(path);
        TLockedFolder folder;
        try {
            folder.Folder = OpenFolderIfReadable(path);
        } catch (const EInOutError& error) {
            if (error.ErrorCode != ENOENT || attempt == kFolderTries) throw;
            continue;
        }
        folder.Locked = folder.Folder.Lock();
        if (!folder.Locked || attempt == kFolderTries || StillNamed(folder.Folder, path)) return folder;
    }
}

void TSaveByTempFile::CreateTemporary(const UnicodeString& folder, mode_t mode) {
    try {
        Temporary = TPlainFile::OpenUnnamed(folder, mode);
        Unnamed = true;
        TempFile = Temporary.DescriptorPath();
        return;
    } catch (const EInOutError&) {
        // No unnamed files here, or no /proc to reach them by: a named one.
    }
    // Made and locked under the folder's lock, so that another save's
    // cleanup never takes it for one that a dead saver left.
    TPlainFile folderLock = OpenFolderIfReadable(folder);
    folderLock.Lock();
    TPlainFile file = Names().Create(mode);
    try {
        file.Lock();
    } catch (const EInOutError&) {
        DeleteFile(file.Path());
        throw;
    }
    Temporary = std::move(file);
    Unnamed = false;
    TempFile = Temporary.Path();
}

void TSaveByTempFile::MakeMissingFolders(const UnicodeString& folder) {
    std::vector<UnicodeString> missing;
    for (UnicodeString current = ExcludeTrailingPathDelimiter(folder);
         !current.IsEmpty() && !DirectoryExists(current);) {
        missing.push_back(current);
        const UnicodeString parent = ExtractFileDir(current);
        if (parent == current) break;
        current = parent;
    }
    for (auto path = missing.rbegin(); path != missing.rend(); ++path) {
        try {
            MakeFolder(*path);
            if (std::ranges::find(MadeFolders, *path) == MadeFolders.end()) MadeFolders.push_back(*path);
        } catch (const EInOutError& error) {
            // Made by someone else meanwhile, or a file in the way (found out later).
            if (error.ErrorCode != EEXIST) return;
        }
    }
}

void TSaveByTempFile::RemoveMadeFolders() {
    for (auto path = MadeFolders.rbegin(); path != MadeFolders.rend(); ++path) {
        // Something else is in it now, or another save there: it stays, and so do its parents.
        if (!RemoveFolderIfUnused(*path)) break;
    }
    MadeFolders.clear();
}

bool TSaveByTempFile::IsLoadedFile(const UnicodeString& resolved, const struct stat* status) const {
    if (LoadedPath.IsEmpty()) return false;
    if (status != nullptr && TFileIdentity::Of(*status).SameFile(Loaded)) return true;
    return CanonicalFilePath(resolved) == CanonicalFilePath(LoadedPath);
}

bool TSaveByTempFile::Commit(bool makeBackup) {
    Failure = TSaveFailure::None;
    FailureReason = UnicodeString();
    try {
        // Prepared directly: the written file already is the target; moving
        // it aside would lose it.
        if (IsDirect()) {
            if (!FileExists(TargetFile))
                return Fail(TSaveFailure::Unwritable, Quoted(TargetFile) + u" was not written");
            return true;
        }
        if (TempFile.IsEmpty() || Resolved.IsEmpty() || !Temporary.IsOpen())
            return Fail(TSaveFailure::Unwritable, u"no temporary file was prepared");
        const std::optional<TFileMetadata> original = MakeDurable();
        TLockedFolder folder = LockTargetFolder();
        // Without locks on this file system, or on a folder that may be
        // written but not read, the check below still runs (and what dead
        // savers left stays).
        if (folder.Locked) Names().RemoveStale(folder.Folder, TempFile);
        if (!StillAsPrepared())
            return Fail(TSaveFailure::Changed, Quoted(Resolved) + u" is no longer the file the save started from");
        if (ReplacesLoaded && LoadedContentCheck && !LoadedContentCheck())
            return Fail(TSaveFailure::Changed, Quoted(Resolved) + u" no longer holds the bytes of the version loaded");
        if (!TemporaryStillOurs())
            return Fail(TSaveFailure::Unwritable,
                        u"the temporary file " + Quoted(TempFile) + u" was removed or replaced by another program");
        NameTemporary();
        return Switch(makeBackup, folder.Folder, original ? &*original : nullptr);
    } catch (...) {
        // Whatever did not move stays where it is; the new content is kept.
        return FailByCurrentException();
    }
}

// The temporary file takes the replaced file's metadata, and reaches the
// disk with it. Answers the replaced file's metadata (none for a new file).
std::optional<TFileMetadata> TSaveByTempFile::MakeDurable() {
    std::optional<TFileMetadata> original;
    struct stat target {};
    if (ExpectExisting && PathStatus(Resolved, target) && S_ISREG(target.st_mode)) {
        original = TFileMetadata::Of(Resolved, target);
        original->GiveTo(Temporary);
    }
    Temporary.Sync();
    return original;
}

// Under the folder's lock: the target is still what the save started from
// (a dead saver's second name of it, removed just now, aside).
bool TSaveByTempFile::StillAsPrepared() const {
    struct stat status {};
    const bool exists = PathStatus(Resolved, status);
    if (exists != ExpectExisting) return false;
    return !exists || TFileIdentity::Of(status).UnchangedSince(Expected);
}

// A named temporary file is still the one this save made and synced.
bool TSaveByTempFile::TemporaryStillOurs() const {
    if (Unnamed) return true;
    struct stat named {};
    return PathStatus(TempFile, named) && TFileIdentity::Of(named).SameFile(TFileIdentity::Of(Temporary.Status()));
}

// Under the folder's lock: an unnamed temporary file takes a name of the
// pattern, and the descriptor is closed, its last error reported.
void TSaveByTempFile::NameTemporary() {
    if (Unnamed) {
        TempFile = Names().Take([&](const UnicodeString& path) { Temporary.LinkAs(path); });
        Unnamed = false;
    }
    Temporary.Close();
}

bool TSaveByTempFile::Switch(bool makeBackup, TPlainFile& folder, const TFileMetadata* original) {
    const TSaveTemporaryNames names = Names();
    const UnicodeString backup = makeBackup && original != nullptr ? BackupName() : UnicodeString();
    const auto result = TSaveByTempFileSwitch(folder, names).Run(TempFile, Resolved, original, backup);
    if (result.Outcome == TSaveByTempFileSwitch::TOutcome::Unchanged)
        return Fail(TSaveFailure::Unwritable, result.Reason);
    if (!backup.IsEmpty() && BackFileHidden == 1) {
        try {
            TFile::SetAttributes(backup, faHidden);
        } catch (const Exception&) {
            // The new content is in place; a backup left visible is no failure.
        }
    }
    if (result.Outcome == TSaveByTempFileSwitch::TOutcome::Unsynced)
        return Fail(TSaveFailure::Unwritable, result.Reason);
    return true;
}

UnicodeString TSaveByTempFile::BackupName() const { return SaveBackupName(Resolved); }

void TSaveByTempFile::Abort() {
    // Prepared directly, the temporary file is the target: never delete it.
    if (IsDirect()) return;
    if (Unnamed) {
        // An unnamed file goes with its descriptor, and so does its name.
        TempFile = UnicodeString();
        Unnamed = false;
    } else if (!TempFile.IsEmpty()) {
        DeleteFile(TempFile);
    }
    Temporary = TPlainFile();
    RemoveMadeFolders();
}

bool TSaveByTempFile::SaveStream(const UnicodeString& file, TMemoryStream* stream) {
    return SaveStreamChecked(file, stream).Saved;
}

TSaveOutcome TSaveByTempFile::SaveStreamChecked(const UnicodeString& file, TMemoryStream* stream) {
    if (stream == nullptr) return TSaveOutcome::Failure(u"no content was given to save");
    TSaveByTempFile save;
    if (!save.Prepare(file, false)) return TSaveOutcome::Failure(save.GetFailureReason());
    try {
        stream->SaveToFile(save.TempFile);
    } catch (...) {
        save.FailByCurrentException();
        save.Abort();
        return TSaveOutcome::Failure(save.GetFailureReason());
    }
    if (save.Commit(true)) return TSaveOutcome::Success();
    // The content is still in the stream: nothing is lost with the temporary file.
    save.Abort();
    return TSaveOutcome::Failure(save.GetFailureReason());
}

UnicodeString TSaveByTempFile::MakeUniqueFileName(const UnicodeString& folder, const UnicodeString& prefix, bool create,
                                                  const UnicodeString& extension) {
    if (!DirectoryExists(folder)) throw EProgrammingError("no such folder for a unique file name: " + folder.ToUtf8());
    const UnicodeString start = prefix.SubString(1, 4);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        UnicodeString name = start + TPath::GetRandomFileName().SubString(1, 8 - start.Length());
        if (!extension.IsEmpty()) name += u"." + extension;
        const UnicodeString path = TPath::Combine(folder, name);
        if (FileExists(path)) continue;
        if (create) TFile::Create(path);
        return path;
    }
    throw EProgrammingError("no free file name after 1000 tries in " + folder.ToUtf8());
}

bool TSaveByTempFile::GetBackFileHidden() { return BackFileHidden != 0; }

void TSaveByTempFile::SetBackFileHidden(bool value) { BackFileHidden = value ? 1 : 0; }

}  // namespace orvik
