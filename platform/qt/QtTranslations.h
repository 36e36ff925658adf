#pragma once
// Qt's own translations (Debian: qt6-translations-l10n), so that the texts
// that Qt itself puts in the dialogs and message boxes (a save dialog's
// title, labels and buttons, its overwrite question, OK, Cancel, Yes, No)
// are in the user's language, as the system's own dialogs would be.

#include <QLocale>

// Loads Qt's base translation for the locale (by default the user's, from
// the environment) from Qt's translations folder and installs it in the
// application, in place of one that an earlier call installed. False when
// there is none for that locale (English, or the package not installed):
// Qt's built-in English texts stay.
bool InstallQtTranslations(const QLocale& locale = QLocale());
