/*
 * Builds settings from the user locale on the first call; every later call returns that same
 * object.
 */
#include "platform/FormatSettings.h"

#include "platform/SysUtils.h"

TFormatSettings TFormatSettings::Create() {
    TFormatSettings settings;
    settings.DecimalSeparator = UserLocaleDecimalSeparator();
    return settings;
}

const TFormatSettings& FormatSettings() {
    static const TFormatSettings settings = TFormatSettings::Create();
    return settings;
}
