#pragma once
// Base of a program's settings object: the maker's and the program's folder
// names, the per-user folders derived from them, the program's registry key
// with the store opened on it, an optional user-chosen data folder, and the
// initial data shipped beside the program file (org/<program>) copied into
// the program's folder at every start.
//
// Folders: the roaming application-data folder holds <maker>/<program> (the
// settings) and <maker>/<program>/<sub>; the data folder (the chosen one, or
// Documents) holds the same names. Registry keys below HKEY_CURRENT_USER by
// level: 1 Software\<maker>, 2 Software\<maker>\<program>, any other
// Software\<maker>\<program>\<sub>.

#include <cstdint>
#include <memory>

#include "platform/SaveOutcome.h"
#include "platform/UnicodeString.h"
#include "services/ProgramCache.h"

namespace orvik {

class TSystemSetting {
public:
    // Reads the chosen data folder from the program's key (level 2), checks
    // that Documents exists or can be made ("fails to create User folder."
    // otherwise), then copies the initial data.
    TSystemSetting();
    // Touches neither the registry nor any folder.
    virtual ~TSystemSetting();
    TSystemSetting(const TSystemSetting&) = delete;
    TSystemSetting& operator=(const TSystemSetting&) = delete;

    virtual UnicodeString GetCompanyFolder();
    virtual UnicodeString GetCompanyDataFolder();
    virtual UnicodeString GetProgramFolder();
    virtual UnicodeString GetProgramDataFolder();
    virtual UnicodeString GetProgramSubFolder();
    virtual UnicodeString GetProgramDataSubFolder();
    // Whether the folder exists (links followed); with create it is first
    // made with its missing parents.
    virtual bool EnsureFolder(const UnicodeString& path, bool create);

    static UnicodeString AppDataPath(const UnicodeString& name);
    UnicodeString DataPath(const UnicodeString& name);
    static UnicodeString GetDefaultCompanyFolder();
    UnicodeString GetDefaultCompanyDataFolder();
    // base (the default or this object's company folder), base/folder or
    // base/folder/file; file counts only with a folder.
    UnicodeString ComposeAppDataPath(const UnicodeString& folder, const UnicodeString& file, bool useDefaultCompany);
    UnicodeString ComposeDataPath(const UnicodeString& folder, const UnicodeString& file, bool useDefaultCompany);
    static UnicodeString GetDocumentsFolder();
    // <folder of the program file>/org/<program>.
    UnicodeString GetOrgFolder();

    // Makes a new store into store and the key of level into key.
    bool MakeRegistryKey(std::shared_ptr<TProgramCache>& store, int level, UnicodeString& key);
    // The store opened on the key of level, left open for the caller; on
    // failure the store is closed and released.
    bool OpenCacheForRead(std::shared_ptr<TProgramCache>& store, int level);
    bool OpenCacheForWrite(std::shared_ptr<TProgramCache>& store, int level);
    // OpenCacheForWrite, answering why it failed
    // (TProgramCache::OpenForWriteChecked).
    TSaveOutcome OpenCacheForWriteChecked(std::shared_ptr<TProgramCache>& store, int level);

    void SyncFromOrg();
    // Merges source into destination: every plain file replaces the file of
    // its name whatever the dates; a sub-folder missing in destination is
    // copied whole, one present is merged the same way. Hidden and system
    // entries and sub-folders with a point in their names are skipped at
    // every merged level.
    void CopyFolderContents(const UnicodeString& destination, const UnicodeString& source);
    // Copies source/name to destination/name unless, without force, the
    // destination is at least as new; true when the destination is then
    // current.
    bool CopyFileIfNewer(const UnicodeString& name, const UnicodeString& destination, const UnicodeString& source,
                         bool force);
    // Copies source[/name] whole into destination[/name]; answers whether the
    // source folder existed.
    static bool CopyFolder(const UnicodeString& destination, const UnicodeString& source, const UnicodeString& name);
    bool CopyOrgFolder(const UnicodeString& name);
    bool CopyOrgSubFolder(const UnicodeString& name);
    bool CopyOrgFile(const UnicodeString& name, bool force);
    bool CopyOrgSubFile(const UnicodeString& name, bool force);
    // Brings name into the program folder from the initial data when it is
    // not there, then into the program data folder when newer there.
    bool PrepareDataFile(const UnicodeString& name, bool force);
    bool PrepareDataSubFile(const UnicodeString& name, bool force);

    bool IsBackFileHidden();
    void SetBackFileHidden(bool hidden);
    // Remembers a chosen data folder (an existing folder; Documents is kept as
    // the empty text) in the registry and, once saved there, here.
    void SetDataFolder(const UnicodeString& path);

    // The most recently constructed settings object, while it lives.
    static TSystemSetting* GetInstance();

    UnicodeString CompanyName;
    UnicodeString ProgramName;
    UnicodeString SubName;
    int32_t BackFileHiddenState = 0;  // 0 not read, 1 hidden, 2 not hidden
    UnicodeString DataFolder;         // empty: Documents

    static const UnicodeString SettingDataFolderKey;

private:
    void ReadDataFolder(TProgramCache& store);
    // After a failed open: the store is closed and released.
    static void CloseAndRelease(std::shared_ptr<TProgramCache>& store);
    UnicodeString DataRoot();

    static TSystemSetting* Instance;
};

}  // namespace orvik
