#include "foundation/SaveByTempFile.h"

#include <cerrno>

#include <sys/stat.h>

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

bool TSaveByTempFile::Prepare(const UnicodeString& file, bool direct) {
    TargetFile = file;
    Failure = TSaveFailure::Unwritable;
    // A folder that cannot be made shows up when the temporary file is created.
    MakeMissingFolders(ExtractFilePath(file));
    if (direct) {
        TempFile = file;
        Failure = TSaveFailure::None;
        return true;
    }
    bool prepared = false;
    try {
        prepared = PrepareTemporary(file);
    } catch (...) {
        // Whatever failed (the file system, randomness, memory), nothing was made.
    }
    if (!prepared) {
        RemoveMadeFolders();
        return false;
    }
    Failure = TSaveFailure::None;
    return true;
}

bool TSaveByTempFile::PrepareTemporary(const UnicodeString& file) {
    const UnicodeString resolved = ResolveFileLinks(file);
    struct stat status {};
    const bool exists = PathStatus(resolved, status);
    if (exists && !S_ISREG(status.st_mode)) return false;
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
    CreateTemporary(ExtractFilePath(resolved), ExpectExisting ? 0600 : 0666);
    return true;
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
    MadeFolders.clear();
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
            MadeFolders.push_back(*path);
        } catch (const EInOutError& error) {
            // Made by someone else meanwhile, or a file in the way (found out later).
            if (error.ErrorCode != EEXIST) return;
        }
    }
}

void TSaveByTempFile::RemoveMadeFolders() {
    for (auto path = MadeFolders.rbegin(); path != MadeFolders.rend(); ++path) {
        try {
            RemoveFolder(*path);
        } catch (const EInOutError&) {
            // Something else is in it now: it stays, and so do its parents.
            break;
        }
    }
    MadeFolders.clear();
}

bool TSaveByTempFile::IsLoadedFile(const UnicodeString& resolved, const struct stat* status) const {
    if (LoadedPath.IsEmpty()) return false;
    if (status != nullptr && TFileIdentity::Of(*status).SameFile(Loaded)) return true;
    return CanonicalFilePath(resolved) == CanonicalFilePath(LoadedPath);
}

bool TSaveByTempFile::Commit(bool makeBackup) {
    Failure = TSaveFailure::Unwritable;
    try {
        // Prepared directly: the written file already is the target; moving
        // it aside would lose it.
        if (IsDirect()) {
            if (!FileExists(TargetFile)) return false;
            Failure = TSaveFailure::None;
            return true;
        }
        if (TempFile.IsEmpty() || Resolved.IsEmpty() || !Temporary.IsOpen()) return false;
        const std::optional<TFileMetadata> original = MakeDurable();
        TPlainFile folder = OpenFolderIfReadable(ExtractFilePath(Resolved));
        // Without locks on this file system, or on a folder that may be
        // written but not read, the check below still runs (and what dead
        // savers left stays).
        if (folder.Lock()) Names().RemoveStale(folder, TempFile);
        if (!StillAsPrepared() || (ReplacesLoaded && LoadedContentCheck && !LoadedContentCheck())) {
            Failure = TSaveFailure::Changed;
            return false;
        }
        if (!TemporaryStillOurs()) return false;
        NameTemporary();
        if (!Switch(makeBackup, folder, original ? &*original : nullptr)) return false;
        Failure = TSaveFailure::None;
        return true;
    } catch (...) {
        // Whatever did not move stays where it is; the new content is kept.
        return false;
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
    const auto outcome = TSaveByTempFileSwitch(folder, names).Run(TempFile, Resolved, original, backup);
    if (outcome == TSaveByTempFileSwitch::TOutcome::Unchanged) return false;
    if (!backup.IsEmpty() && BackFileHidden == 1) {
        try {
            TFile::SetAttributes(backup, faHidden);
        } catch (const Exception&) {
            // The new content is in place; a backup left visible is no failure.
        }
    }
    return outcome == TSaveByTempFileSwitch::TOutcome::Switched;
}

UnicodeString TSaveByTempFile::BackupName() const {
    const UnicodeString backup = ChangeFileExt(Resolved, u".bak");
    return backup == Resolved ? Resolved + u".bak" : backup;
}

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
