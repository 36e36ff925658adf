#pragma once
// Everything of the main window that waits for the user or shows something
// beside the window itself: the save dialog, the folder picker, the overwrite
// question, the information and error boxes and the busy cursor. The window
// reaches them only through this interface, so that tests can answer them;
// TQtSandrelDialogs is the real one.

#include <memory>

#include "platform/UnicodeString.h"
#include "platform/qt/Dialogs.h"

class QWidget;

class TSandrelDialogs {
public:
    virtual ~TSandrelDialogs() = default;

    // Runs the save dialog; true when a path was confirmed (dialog.FileName).
    virtual bool ExecuteSaveDialog(TSaveDialog& dialog, QWidget* parent) = 0;
    virtual bool SelectDirectory(const UnicodeString& start, UnicodeString& folder, const UnicodeString& title,
                                 const UnicodeString& folderLabel, const UnicodeString& okLabel, QWidget* parent) = 0;
    // True only when OK was pressed.
    virtual bool ConfirmOkCancel(const UnicodeString& text, QWidget* parent) = 0;
    virtual void ShowMessage(const UnicodeString& text, QWidget* parent) = 0;
    // The error box for an exception that reached the top of an event.
    virtual void ShowException(const UnicodeString& message, QWidget* parent) = 0;
    virtual void SetCursor(TCursor cursor) = 0;
};

class TQtSandrelDialogs : public TSandrelDialogs {
public:
    bool ExecuteSaveDialog(TSaveDialog& dialog, QWidget* parent) override;
    bool SelectDirectory(const UnicodeString& start, UnicodeString& folder, const UnicodeString& title,
                         const UnicodeString& folderLabel, const UnicodeString& okLabel, QWidget* parent) override;
    bool ConfirmOkCancel(const UnicodeString& text, QWidget* parent) override;
    void ShowMessage(const UnicodeString& text, QWidget* parent) override;
    void ShowException(const UnicodeString& message, QWidget* parent) override;
    void SetCursor(TCursor cursor) override;
};
