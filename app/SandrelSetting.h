#pragma once
// The tool's settings: the three view settings of the main window's lists,
// kept in a JSON file in the program's folder, and the main window's
// placement, kept under the program's registry key. One object per process,
// reached through GetSetting.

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
    // Restores the main window's placement, then reads the three values.
    // Text that is not well-formed JSON raises the JSON reader's exception.
    void Load();
    // Saves the main window's placement, then writes the three values.
    // False when the settings file was not written (the key/value store
    // could not be opened for writing, the placement not saved, or the file
    // not saved).
    bool Save();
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
