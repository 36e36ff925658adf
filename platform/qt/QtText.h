#pragma once
// Text and file names between UnicodeString and Qt.
//
// Qt 6 reads a file name's bytes as UTF-8 and shows each byte that it cannot
// decode as U+FFFD: a name that is not UTF-8 reaches Qt only as a look-alike
// (and Qt, asked to open that text, opens the file whose name really is the
// look-alike). So a path goes to Qt only to be shown, and a path that Qt
// hands back is taken for a real one only after the real folder entries it
// may stand for have been looked up.

#include <QString>
#include <vector>

#include "platform/UnicodeString.h"

// Text for a widget, every unpaired surrogate shown as U+FFFD.
QString ToQString(const UnicodeString& text);
UnicodeString FromQString(const QString& text);

// The text under which Qt shows path: Qt's own decoding of its bytes.
UnicodeString QtShownName(const UnicodeString& path);

// Splits folder before its first part that Qt cannot reach under its shown
// text (a part whose bytes are not UTF-8): reachable is the folder that Qt
// opens as it is, rest the parts from there on, delimited, without a
// leading delimiter (empty when Qt reaches the whole folder).
void SplitQtReachable(const UnicodeString& folder, UnicodeString& reachable, UnicodeString& rest);

// The real path that Qt's text shown stands for. A part holding U+FFFD
// stands for the folder entry that Qt shows as that text (hint's part at
// the same place counts as one such entry, whether it exists or not); for
// the text itself when there is none (a new name). False, path untouched,
// when two different entries show as that text, or a folder that would
// have to be looked into cannot be read: shown could then be either.
bool RealPathOfShown(const UnicodeString& shown, const UnicodeString& hint, UnicodeString& path);
