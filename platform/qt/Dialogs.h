#pragma once
// The common dialogs, message boxes and the screen cursor of the GUI
// framework, over Qt Widgets. Every dialog is modal and runs to its end
// inside the call. File dialogs are Qt's own (not the desktop's), so that
// captions, labels and options are the same on every desktop. A parent
// window keeps one file dialog of each kind (save, folder) for its life,
// hidden between uses: Qt stores a file dialog's state, with a sync to the
// disk, when the dialog is destroyed, which then happens when the window
// goes, not while it is in use.

#include "platform/UnicodeString.h"

class QWidget;

// The save dialog: set the properties, then Execute.
struct TSaveDialog {
    // Without its point, added to a name typed without an extension.
    UnicodeString DefaultExt;
    // Pairs of description and pattern, separated by "|".
    UnicodeString Filter;
    UnicodeString InitialDir;
    // The proposed name before Execute, the chosen full path after it.
    UnicodeString FileName;
    UnicodeString Title;
    bool OverwritePrompt = true;

    // True when the user confirmed a path; FileName then holds it.
    bool Execute(QWidget* parent);
};

// The Qt name filters of a "description|pattern|..." filter text. A
// description that already shows its patterns in parentheses is kept as it
// is; otherwise the patterns are appended to it.
UnicodeString FilterToNameFilters(const UnicodeString& filter);

// The folder picker: the start folder shown first, file-system folders only.
// True and the chosen folder (full path, no trailing delimiter unless it is
// the root) when confirmed, false when cancelled.
bool SelectDirectory(const UnicodeString& start, UnicodeString& folder, const UnicodeString& title,
                     const UnicodeString& folderLabel, const UnicodeString& okLabel, QWidget* parent);

// Message boxes carry the application's name as their caption.

// A modal information box with the text.
void ShowMessage(const UnicodeString& text, QWidget* parent = nullptr);

// A modal question with OK and Cancel; true only when OK was pressed.
bool ConfirmOkCancel(const UnicodeString& text, QWidget* parent = nullptr);

// The error box for an exception's message.
void ShowErrorMessage(const UnicodeString& title, const UnicodeString& text, QWidget* parent = nullptr);

// The global cursor: the busy cursor stays until crDefault is set again,
// however often crHourGlass was set.
enum TCursor { crDefault = 0, crHourGlass = -11 };
void SetScreenCursor(TCursor cursor);
TCursor GetScreenCursor();

// Routes the platform's MessageBoxW (platform/MessageBox.h) to a real Qt
// message box with the buttons and icon that its type asks for.
void InstallQtMessageBoxHook();
