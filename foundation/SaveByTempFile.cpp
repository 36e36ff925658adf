#include "foundation/SaveByTempFile.h"

#include <vector>

#include "platform/Exceptions.h"
#include "platform/IOUtils.h"
#include "platform/SysUtils.h"

namespace orvik {

unsigned char TSaveByTempFile::BackFileHidden = 0;

TSaveByTempFile::TSaveByTempFile() : Prefix(u"OV~") {}

TSaveByTempFile::TSaveByTempFile(const UnicodeString& prefix) : Prefix(prefix) {}

TSaveByTempFile::~TSaveByTempFile() = default;

bool TSaveByTempFile::Prepare(const UnicodeString& file, bool direct) {
    TargetFile = file;
    const UnicodeString folder = ExtractFilePath(file);
    // A folder that cannot be made shows up when the temporary file is created.
    if (!folder.IsEmpty() && !DirectoryExists(folder)) ForceDirectories(folder);
    if (direct) {
        TempFile = file;
        return true;
    }
    std::vector<char16_t> buffer(static_cast<size_t>(folder.Length()) + 260, u'\0');
    if (GetTempFileNameW(folder.c_str(), Prefix.c_str(), 0, buffer.data()) == 0) return false;
    TempFile = UnicodeString(buffer.data());
    return true;
}

bool TSaveByTempFile::Commit(bool makeBackup) {
    try {
        // Prepared directly: the written file already is the target; moving
        // it aside would lose it.
        if (IsDirect()) return FileExists(TargetFile);
        if (TempFile.IsEmpty() || !FileExists(TempFile)) return false;
        if (FileExists(TargetFile)) return makeBackup ? ReplaceKeepingBackup() : ReplaceWithoutBackup();
        return RenameFile(TempFile, TargetFile);
    } catch (...) {
        // Whatever did not move stays where it is; the new content is kept.
        return false;
    }
}

// Old backup aside, target to the backup name, new content to the target;
// every step that fails puts back what the earlier ones moved.
bool TSaveByTempFile::ReplaceKeepingBackup() {
    const UnicodeString backup = ChangeFileExt(TargetFile, u".bak");
    UnicodeString oldBackup;
    if (FileExists(backup)) {
        oldBackup = MakeAsideName();
        if (!RenameFile(backup, oldBackup)) return false;
    }
    if (!RenameFile(TargetFile, backup)) {
        if (!oldBackup.IsEmpty()) RenameFile(oldBackup, backup);
        return false;
    }
    if (!RenameFile(TempFile, TargetFile)) {
        if (RenameFile(backup, TargetFile) && !oldBackup.IsEmpty()) RenameFile(oldBackup, backup);
        return false;
    }
    if (!oldBackup.IsEmpty()) DeleteFile(oldBackup);
    if (BackFileHidden == 1) {
        try {
            TFile::SetAttributes(backup, faHidden);
        } catch (const Exception&) {
            // The new content is in place; a backup left visible is no failure.
        }
    }
    return true;
}

// The old target is deleted only once the new content holds its name.
bool TSaveByTempFile::ReplaceWithoutBackup() {
    const UnicodeString aside = MakeAsideName();
    if (!RenameFile(TargetFile, aside)) return false;
    if (!RenameFile(TempFile, TargetFile)) {
        RenameFile(aside, TargetFile);
        return false;
    }
    DeleteFile(aside);
    return true;
}

UnicodeString TSaveByTempFile::MakeAsideName() const {
    const UnicodeString folder = ExtractFilePath(TargetFile);
    UnicodeString path;
    do {
        path = folder + Prefix.SubString(1, 3) + TPath::GetRandomFileName();
    } while (FileExists(path));
    return path;
}

void TSaveByTempFile::Abort() {
    // Prepared directly, the temporary file is the target: never delete it.
    if (IsDirect()) return;
    if (FileExists(TempFile)) DeleteFile(TempFile);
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
    return save.Commit(true);
}

UnicodeString TSaveByTempFile::MakeUniqueFileName(const UnicodeString& folder, const UnicodeString& prefix,
                                                  bool create, const UnicodeString& extension) {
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
