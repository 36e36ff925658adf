#pragma once
// The application object of the tool: start-up settings, the main form and
// the message loop, and the box for an exception that escapes. Made once,
// after the QApplication; OLE is initialised on the GUI thread while it lives.

#include <memory>
#include <vector>

#include "platform/UnicodeString.h"

class QIcon;
class QWidget;

class TApplication {
public:
    TApplication();
    ~TApplication();

    // The process-wide decimal separator, the message-box hook, the
    // application's name (the caption of its message boxes) and icon, and
    // Qt's own translations for the user's locale.
    void Initialize();

    // Creates the form; the first form created becomes the main form. The
    // application owns it and destroys it when it ends.
    template <class TForm>
    void CreateForm(TForm*& reference) {
        auto form = std::make_unique<TForm>(nullptr);
        reference = form.get();
        Adopt(std::move(form));
    }

    // Shows the main form and runs the message loop until it has closed.
    void Run();

    // The error box with an exception's message.
    void ShowException(const UnicodeString& message);

    // True while the main form is to own the taskbar button; kept for the
    // start-up code, the main window being a top-level window already.
    bool MainFormOnTaskBar = false;
    // The main form: the first form created (or one set by its user).
    QWidget* MainForm = nullptr;

private:
    void Adopt(std::unique_ptr<QWidget> form);

    std::vector<std::unique_ptr<QWidget>> OwnedForms;
};

// The program's icon, from its resources: the scalable image that is also
// installed for the desktop entry.
QIcon ProgramIcon();

// The one application object of the process.
extern TApplication* Application;

// The program entry after the command line was taken: initialise, create
// the main window, run the message loop. Always 0.
int RunSandrel();
