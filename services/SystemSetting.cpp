/*
 * Implements the settings base. Folder paths join the roaming application-data folder or the data
 * root with the maker, program and sub names. Registry access goes through a fresh TProgramCache
 * opened on the key of a level and closed by the caller. Initial data is merged from the org
 * folder beside the program file. The constructor makes the object the instance, reads the chosen
 * data folder, then merges the initial data, and the back-file flag is cached in
 * BackFileHiddenState.
 */
#include "services/SystemSetting.h"

#include "platform/Directory.h"
#include "platform/Exceptions.h"
#include "platform/IOUtils.h"
#include "platform/KnownFolders.h"
#include "platform/MessageBox.h"
#include "platform/SysUtils.h"
#include "services/WindowsProgramCache.h"

namespace orvik {

namespace {

const char16_t kDefaultCompanyName[] = u"OrvikSoftware";
const char16_t kProgramName[] = u"Sandrel";
const char16_t kSubName[] = u"Sandrel";

// One delimiter between the parts; an empty part yields the other.
UnicodeString Join(const UnicodeString& folder, const UnicodeString& name) {
    // An empty folder yields the name alone and an empty name yields the folder alone, so no
    // leading or trailing delimiter appears.
    if (folder.IsEmpty()) return name;
    if (name.IsEmpty()) return folder;
    return TPath::Combine(folder, name);
}

bool IsMergedSubFolder(const TSearchEntry& entry) {
    // UnicodeString Pos answering 0 means the name holds no point.
    return entry.Directory && !entry.Hidden && !entry.System && entry.Name.Pos(u'.') == 0;
}

bool IsMergedFile(const TSearchEntry& entry) { return !entry.Directory && !entry.Hidden && !entry.System; }

}  // namespace

const UnicodeString TSystemSetting::SettingDataFolderKey = u"SettingDataFolder";
TSystemSetting* TSystemSetting::Instance = nullptr;

TSystemSetting::TSystemSetting() : CompanyName(kDefaultCompanyName), ProgramName(kProgramName), SubName(kSubName) {
    // Instance is set before anything is read, so GetInstance already answers this object while
    // the constructor runs.
    Instance = this;
    std::shared_ptr<TProgramCache> store;
    // When the level-2 key cannot be opened, DataFolder stays empty and Documents is not checked.
    if (OpenCacheForRead(store, 2)) {
        ReadDataFolder(*store);
        store->Close();
    }
    SyncFromOrg();
}

TSystemSetting::~TSystemSetting() {
    // An older object destroyed after a newer one was made leaves the newer one as the instance.
    if (Instance == this) Instance = nullptr;
}

// A stored folder that is Documents itself, empty or gone leaves DataFolder
// empty; without a chosen folder, Documents must exist or be made.
void TSystemSetting::ReadDataFolder(TProgramCache& store) {
    try {
        const UnicodeString stored = store.ReadString(SettingDataFolderKey, u"");
        const UnicodeString documents = GetDocumentsFolder();
        // A stored Documents path counts as no choice. A stored folder that no longer exists falls
        // back to Documents without being erased from the registry.
        if (stored != documents && DirectoryExists(stored)) DataFolder = stored;
        // Documents is checked, and made if missing, only when it is the data root.
        if (DataFolder.IsEmpty() && !EnsureFolder(documents, true))
            MessageBoxW(nullptr, u"fails to create User folder.", nullptr, MB_OK);
    } catch (...) {
        // A value of another type ends the reading; the settings go on without it.
    }
}

TSystemSetting* TSystemSetting::GetInstance() { return Instance; }

// ---- folders -----------------------------------------------------------------

UnicodeString TSystemSetting::DataRoot() { return DataFolder.IsEmpty() ? GetDocumentsFolder() : DataFolder; }

UnicodeString TSystemSetting::GetCompanyFolder() { return Join(GetRoamingAppDataFolder(), CompanyName); }

UnicodeString TSystemSetting::GetCompanyDataFolder() { return Join(DataRoot(), CompanyName); }

UnicodeString TSystemSetting::GetProgramFolder() { return Join(GetCompanyFolder(), ProgramName); }

UnicodeString TSystemSetting::GetProgramDataFolder() { return Join(GetCompanyDataFolder(), ProgramName); }

// This is GetProgramFolder's path joined with SubName, but it is built without calling the virtual
// GetProgramFolder, so an override of that method does not move this folder.
UnicodeString TSystemSetting::GetProgramSubFolder() { return Join(Join(GetCompanyFolder(), ProgramName), SubName); }

UnicodeString TSystemSetting::GetProgramDataSubFolder() {
    return Join(Join(GetCompanyDataFolder(), ProgramName), SubName);
}

bool TSystemSetting::EnsureFolder(const UnicodeString& path, bool create) {
    const bool exists = DirectoryExists(path);
    // Without create this only reports existence. With create, a failure to make the folder,
    // thrown or not, answers false.
    if (!create || exists) return exists;
    try {
        ForceDirectories(path);
        return DirectoryExists(path);
    } catch (...) {
        return false;
    }
}

UnicodeString TSystemSetting::AppDataPath(const UnicodeString& name) { return Join(GetRoamingAppDataFolder(), name); }

UnicodeString TSystemSetting::DataPath(const UnicodeString& name) { return Join(DataRoot(), name); }

// The built-in maker name is used rather than CompanyName, so this path stays the same when
// CompanyName is changed.
UnicodeString TSystemSetting::GetDefaultCompanyFolder() { return AppDataPath(kDefaultCompanyName); }

UnicodeString TSystemSetting::GetDefaultCompanyDataFolder() { return DataPath(kDefaultCompanyName); }

UnicodeString TSystemSetting::ComposeAppDataPath(const UnicodeString& folder, const UnicodeString& file,
                                                 bool useDefaultCompany) {
    const UnicodeString base = useDefaultCompany ? GetDefaultCompanyFolder() : GetCompanyFolder();
    // With an empty folder the file is ignored. For example, ("cfg", "a.txt") gives
    // base/cfg/a.txt, while an empty folder with "a.txt" gives base itself.
    if (folder.IsEmpty()) return base;
    return file.IsEmpty() ? Join(base, folder) : Join(Join(base, folder), file);
}

UnicodeString TSystemSetting::ComposeDataPath(const UnicodeString& folder, const UnicodeString& file,
                                              bool useDefaultCompany) {
    const UnicodeString base = useDefaultCompany ? GetDefaultCompanyDataFolder() : GetCompanyDataFolder();
    if (folder.IsEmpty()) return base;
    return file.IsEmpty() ? Join(base, folder) : Join(Join(base, folder), file);
}

UnicodeString TSystemSetting::GetDocumentsFolder() { return ::GetDocumentsFolder(); }

UnicodeString TSystemSetting::GetOrgFolder() {
    // For example, a program file in /opt/app/bin gives /opt/app/bin/org/<program>.
    return Join(Join(ExtractFileDir(GetProgramFilePath()), u"org"), ProgramName);
}

// ---- registry ------------------------------------------------------------------

bool TSystemSetting::MakeRegistryKey(std::shared_ptr<TProgramCache>& store, int level, UnicodeString& key) {
    if (!CreateProgramCache(store)) return false;
    key = u"Software\\" + CompanyName;
    if (level == 1) return true;
    key += u"\\" + ProgramName;
    if (level != 2) key += u"\\" + SubName;
    return true;
}

bool TSystemSetting::OpenCacheForRead(std::shared_ptr<TProgramCache>& store, int level) {
    UnicodeString key;
    if (!MakeRegistryKey(store, level, key)) return false;
    if (store->OpenForRead(key)) return true;
    CloseAndRelease(store);
    return false;
}

bool TSystemSetting::OpenCacheForWrite(std::shared_ptr<TProgramCache>& store, int level) {
    return OpenCacheForWriteChecked(store, level).Saved;
}

TSaveOutcome TSystemSetting::OpenCacheForWriteChecked(std::shared_ptr<TProgramCache>& store, int level) {
    UnicodeString key;
    // A store that cannot be made is reported with a fixed reason. A failed open passes on the
    // store's own reason and releases the store.
    if (!MakeRegistryKey(store, level, key)) return TSaveOutcome::Failure(u"not enough memory for the key/value store");
    TSaveOutcome opened = store->OpenForWriteChecked(key);
    if (!opened.Saved) CloseAndRelease(store);
    return opened;
}

void TSystemSetting::CloseAndRelease(std::shared_ptr<TProgramCache>& store) {
    store->Close();
    store.reset();
}

bool TSystemSetting::IsBackFileHidden() {
    // State 1 answers true and state 2 answers false without touching the registry; only state 0
    // reads.
    if (BackFileHiddenState != 0) return BackFileHiddenState != 2;
    std::shared_ptr<TProgramCache> store;
    if (!OpenCacheForRead(store, 2)) return false;
    try {
        // If reading throws, the state stays 0 and this call answers true. If the key cannot be
        // opened, the call answers false, also without remembering.
        BackFileHiddenState = store->ReadBool(u"BackFileHidden", false) ? 1 : 2;
    } catch (...) {
        // Missing or not a number: not remembered, so the next call reads again.
    }
    store->Close();
    return BackFileHiddenState != 2;
}

void TSystemSetting::SetBackFileHidden(bool hidden) {
    std::shared_ptr<TProgramCache> store;
    // When the key cannot be opened, nothing is written and the cached state is left as it was.
    if (!OpenCacheForWrite(store, 2)) return;
    store->WriteBool(u"BackFileHidden", hidden);
    store->Close();
    BackFileHiddenState = hidden ? 1 : 2;
}

void TSystemSetting::SetDataFolder(const UnicodeString& path) {
    // For example, with DataFolder empty, the Documents path is not equal to it. It goes on,
    // becomes the empty text and is written again, which leaves DataFolder empty.
    if (path == DataFolder) return;
    UnicodeString chosen = path;
    if (!chosen.IsEmpty()) {
        // A folder that does not exist is ignored with nothing written. An empty path resets the
        // choice to Documents.
        if (!DirectoryExists(chosen)) return;
        if (chosen == GetDocumentsFolder()) chosen = UnicodeString();
    }
    std::shared_ptr<TProgramCache> store;
    if (!OpenCacheForWrite(store, 2)) return;
    // The value reaches the file when the store closes.
    const bool written = store->WriteString(SettingDataFolderKey, chosen);
    // DataFolder changes only when both the write and the saving close succeed, so this object
    // never runs ahead of the registry.
    if (store->Close() && written) DataFolder = chosen;
}

// ---- initial data ------------------------------------------------------------------

void TSystemSetting::SyncFromOrg() { CopyFolderContents(GetProgramFolder(), GetOrgFolder()); }

void TSystemSetting::CopyFolderContents(const UnicodeString& destination, const UnicodeString& source) {
    const std::vector<TSearchEntry> entries = TDirectory::GetEntries(source);
    std::vector<UnicodeString> subFolders;
    // Sub-folder names are collected first and handled only after every file of this level.
    for (const TSearchEntry& entry : entries)
        if (IsMergedSubFolder(entry)) subFolders.push_back(entry.Name);
    for (const TSearchEntry& entry : entries)
        if (IsMergedFile(entry)) CopyFileIfNewer(entry.Name, destination, source, true);
    for (const UnicodeString& name : subFolders) {
        const UnicodeString target = Join(destination, name);
        const UnicodeString origin = Join(source, name);
        if (DirectoryExists(target)) {
            CopyFolderContents(target, origin);
            continue;
        }
        try {
            if (ForceDirectories(target)) TDirectory::Copy(origin, target);
        } catch (const Exception&) {
            // A sub-folder that cannot be copied is skipped.
        }
    }
}

bool TSystemSetting::CopyFileIfNewer(const UnicodeString& name, const UnicodeString& destination,
                                     const UnicodeString& source, bool force) {
    const UnicodeString target = Join(destination, name);
    const UnicodeString origin = Join(source, name);
    // A missing source answers false before any folder is made. Otherwise the destination folder
    // is made with its parents.
    if (!FileExists(origin)) return false;
    if (!EnsureFolder(destination, true)) return false;
    try {
        // For example, without force, a target written at 10:00 with an origin from 9:00 answers
        // true with no copy. With force the origin always overwrites.
        if (!force && FileExists(target) && TFile::GetLastWriteTime(target) >= TFile::GetLastWriteTime(origin))
            return true;
        TFile::Copy(origin, target, true);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

bool TSystemSetting::CopyFolder(const UnicodeString& destination, const UnicodeString& source,
                                const UnicodeString& name) {
    // An empty name copies the whole source folder onto destination itself.
    const UnicodeString target = name.IsEmpty() ? destination : Join(destination, name);
    const UnicodeString origin = name.IsEmpty() ? source : Join(source, name);
    if (!DirectoryExists(origin)) return false;
    try {
        TDirectory::Copy(origin, target);
    } catch (const Exception&) {
        // What could be copied stays; the source existed all the same.
    }
    return true;
}

bool TSystemSetting::CopyOrgFolder(const UnicodeString& name) {
    return CopyFolder(GetProgramFolder(), GetOrgFolder(), name);
}

bool TSystemSetting::CopyOrgSubFolder(const UnicodeString& name) {
    return CopyFolder(GetProgramSubFolder(), Join(GetOrgFolder(), SubName), name);
}

bool TSystemSetting::CopyOrgFile(const UnicodeString& name, bool force) {
    return CopyFileIfNewer(name, GetProgramFolder(), GetOrgFolder(), force);
}

bool TSystemSetting::CopyOrgSubFile(const UnicodeString& name, bool force) {
    return CopyFileIfNewer(name, GetProgramSubFolder(), Join(GetOrgFolder(), SubName), force);
}

bool TSystemSetting::PrepareDataFile(const UnicodeString& name, bool force) {
    // The file is taken from the initial data only when it is missing from the program folder. The
    // second step copies it on to the data folder unless, with force off, the copy there is at
    // least as new.
    if (!FileExists(Join(GetProgramFolder(), name)) && !CopyOrgFile(name, force)) return false;
    return CopyFileIfNewer(name, GetProgramDataFolder(), GetProgramFolder(), force);
}

bool TSystemSetting::PrepareDataSubFile(const UnicodeString& name, bool force) {
    // These are the same two steps one level deeper, in the <sub> folders of the program folder
    // and of the initial data.
    if (!FileExists(Join(GetProgramSubFolder(), name)) && !CopyOrgSubFile(name, force)) return false;
    return CopyFileIfNewer(name, GetProgramDataSubFolder(), GetProgramSubFolder(), force);
}

}  // namespace orvik
