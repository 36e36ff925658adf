#pragma once
// The tool's settings: the three view settings of the main window's lists,
// kept in a JSON file in the program's folder, and the main window's
// placement, kept under the program's registry key. One object per process,
// reached through GetSetting.

#include <vector>

#include "pdf/ViewSettings.h"
#include "platform/UnicodeString.h"
#include "services/SystemSetting.h"

class TSandrelSetting : public orvik::TSystemSetting {
public:
    TSandrelSetting();
    ~TSandrelSetting() override;

    TViewPageMode PageMode{};
    TViewPageLayout PageLayout{};
    TViewDirection Direction{};

    UnicodeString GetSettingFilePath();
    // Restores the main window's placement, then reads the three values. A
    // missing settings file leaves the three values as they are. One that
    // cannot be read (not UTF-8 JSON text that begins with an object, beyond
    // TSettingsFiles::MaxSize, unreadable) sets them to code 0; it is kept
    // aside as "<file>.damaged" and a notice waits for
    // TakeDamagedFileMessages. Nothing raises for the file.
    void Load();
    // Saves the main window's placement, then writes the three values
    // (not over a damaged settings file that could not be kept aside). True
    // when both were saved; false when the program's key cannot be opened
    // for writing (nothing is saved then) or either save failed.
    bool Save();

    // One message for each settings file (this JSON file, the registry file)
    // found damaged since the last call, naming the file and where it was
    // kept; each damaged file is told once.
    static std::vector<UnicodeString> TakeDamagedFileMessages();

    static const char16_t* DamagedFileMessage;
    static const char16_t* KeptAsMessage;
    static const char16_t* NotKeptMessage;

private:
    // A damaged settings file that could not be kept aside: not saved over.
    bool KeepSettingFile = false;
};

// The one settings object, made at the first call.
TSandrelSetting* GetSetting();

// The settings file's value names of each code, and back; a code out of
// range has the name of code 0, and a text that is no name gives code 0.
UnicodeString PageModeName(TViewPageMode mode);
UnicodeString PageLayoutName(TViewPageLayout layout);
UnicodeString DirectionName(TViewDirection direction);
TViewPageMode PageModeFromName(const UnicodeString& name);
TViewPageLayout PageLayoutFromName(const UnicodeString& name);
TViewDirection DirectionFromName(const UnicodeString& name);
