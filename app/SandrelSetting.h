#pragma once
// The tool's settings: the three view settings of the main window's lists,
// kept in a JSON file in the program's folder, and the main window's
// placement, kept under the program's registry key. One object per process,
// reached through GetSetting.

#include <vector>

#include "pdf/ViewSettings.h"
#include "platform/UnicodeString.h"
#include "services/SystemSetting.h"

// A settings file that could not be saved, and why (for a person): the
// system call that failed with the system's words, or the refusal in words.
struct TUnsavedSettingsFile {
    UnicodeString File;
    UnicodeString Reason;
};

class TSandrelSetting : public orvik::TSystemSetting {
public:
    TSandrelSetting();
    ~TSandrelSetting() override;

    TViewPageMode PageMode{};
    TViewPageLayout PageLayout{};
    TViewDirection Direction{};

    UnicodeString GetSettingFilePath();
    // Restores the main window's placement from the registry, then reads
    // the three values from the settings file, each file on its own, so that
    // a registry that cannot be read never costs the values. A missing
    // settings file leaves the three values as they are. One that cannot be
    // read sets them to code 0, with a notice for TakeSettingsFileMessages:
    // a damaged one (not UTF-8 JSON text that begins with an object, beyond
    // TSettingsFiles::MaxSize, not a regular file) is kept aside as
    // "<file>.damaged"; one that this user may not read stays as it is.
    // Nothing raises for the file.
    void Load();
    // Saves the main window's placement into the registry, then writes the
    // three values, each file on its own. A file that Load did not read is
    // never written: the values file when it could not be read (unless it
    // was damaged and kept aside), the registry file likewise (see
    // platform/RegistryFile.h). Answers the files that could not be saved,
    // each with its reason, but for those left alone whose notice the user
    // has been shown.
    std::vector<TUnsavedSettingsFile> Save();

    // One message for each settings file (this JSON file, the registry file)
    // found damaged or unreadable since the last call, naming the file and
    // what became of it; each such file is told once.
    static std::vector<UnicodeString> TakeSettingsFileMessages();

    static const char16_t* UnreadFileMessage;
    static const char16_t* KeptAsMessage;
    static const char16_t* NotKeptMessage;
    static const char16_t* DeniedMessage;

private:
    void RestorePlacement();
    void LoadValues();
    // The registry file when the placement could not be saved.
    std::vector<TUnsavedSettingsFile> SavePlacement();
    // The settings file when the values could not be saved.
    std::vector<TUnsavedSettingsFile> SaveValues();

    // Why the settings file as Load found it may not be written over (it
    // could not be read, and was not kept aside); empty when it may.
    UnicodeString SettingFileLeftAlone;
};

// The one settings object, made at the first call.
TSandrelSetting* GetSetting();

// The settings file's value names of each code (ViewSettingTables.h), and
// back; a code out of range has the name of code 0, and a text that is no
// name gives code 0.
UnicodeString PageModeName(TViewPageMode mode);
UnicodeString PageLayoutName(TViewPageLayout layout);
UnicodeString DirectionName(TViewDirection direction);
TViewPageMode PageModeFromName(const UnicodeString& name);
TViewPageLayout PageLayoutFromName(const UnicodeString& name);
TViewDirection DirectionFromName(const UnicodeString& name);
