#include "app/Application.h"

#include <QApplication>
#include <QIcon>
#include <QWidget>
#include <exception>

#include "app/SandrelMainFrm.h"
#include "foundation/NullValues.h"
#include "platform/Exceptions.h"
#include "platform/OleDragDrop.h"
#include "platform/qt/Dialogs.h"
#include "platform/qt/QtTranslations.h"

TApplication* Application = nullptr;

TApplication::TApplication() {
    // Drop targets need OLE on the GUI thread before any window exists.
    OleInitialize(nullptr);
    if (!Application) Application = this;
}

TApplication::~TApplication() {
    OwnedForms.clear();
    OleUninitialize();
    if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
    orvik::InitDecimalSeparator();
    InstallQtMessageBoxHook();
    QApplication::setApplicationName(QStringLiteral("Sandrel"));
    QApplication::setWindowIcon(ProgramIcon());
    // Qt's own texts in its dialogs follow the user's language; the tool's
    // own texts are its own.
    InstallQtTranslations();
}

// The resources are compiled into this static library, whose linker keeps
// them only when they are named; Qt draws the SVG through its image plugin.
static void InitializeProgramResources() { Q_INIT_RESOURCE(sandrel); }

QIcon ProgramIcon() {
    InitializeProgramResources();
    return QIcon(QStringLiteral(":/sandrel.svg"));
}

void TApplication::Adopt(std::unique_ptr<QWidget> form) {
    if (!MainForm) MainForm = form.get();
    OwnedForms.push_back(std::move(form));
}

void TApplication::Run() {
    if (!MainForm) return;
    MainForm->show();
    QApplication::exec();
}

void TApplication::ShowException(const UnicodeString& message) { ShowErrorMessage(u"Sandrel", message, MainForm); }

int RunSandrel() {
    try {
        Application->Initialize();
        Application->MainFormOnTaskBar = true;
        Application->CreateForm(SandrelMainForm);
        Application->Run();
    } catch (const Exception& e) {
        Application->ShowException(e.Message);
    } catch (const std::exception& e) {
        Application->ShowException(UnicodeString::FromUtf8(e.what()));
    } catch (...) {
        Application->ShowException(UnicodeString());
    }
    return 0;
}
