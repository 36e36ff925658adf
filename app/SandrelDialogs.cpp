/*
 * Forwards each call of the dialogs interface to the global Qt helper of the same name, or, for
 * the error box and the cursor, to ShowErrorMessage and SetScreenCursor.
 */
#include "app/SandrelDialogs.h"

bool TQtSandrelDialogs::ExecuteSaveDialog(TSaveDialog& dialog, QWidget* parent) { return dialog.Execute(parent); }

bool TQtSandrelDialogs::SelectDirectory(const UnicodeString& start, UnicodeString& folder, const UnicodeString& title,
                                        const UnicodeString& folderLabel, const UnicodeString& okLabel,
                                        QWidget* parent) {
    // The :: prefix names the global helper; without it the call would resolve to this member and
    // recurse.
    return ::SelectDirectory(start, folder, title, folderLabel, okLabel, parent);
}

bool TQtSandrelDialogs::ConfirmOkCancel(const UnicodeString& text, QWidget* parent) {
    return ::ConfirmOkCancel(text, parent);
}

void TQtSandrelDialogs::ShowMessage(const UnicodeString& text, QWidget* parent) { ::ShowMessage(text, parent); }

void TQtSandrelDialogs::ShowException(const UnicodeString& message, QWidget* parent) {
    // The caption is the program name, as in the application's own error box.
    ShowErrorMessage(u"Sandrel", message, parent);
}

void TQtSandrelDialogs::SetCursor(TCursor cursor) { SetScreenCursor(cursor); }
