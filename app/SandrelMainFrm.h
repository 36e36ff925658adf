#pragma once
// The tool's one window: three lists for the page mode, the page layout and
// the reading direction, and a close button. PDF files dropped on it or
// named on the command line are converted one by one with the chosen values.

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/SandrelDialogs.h"
#include "platform/StringList.h"
#include "platform/UnicodeString.h"
#include "platform/qt/Dialogs.h"
#include "services/Drop.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace Ui {
class SandrelMainForm;
}

class TSandrelMainForm : public QWidget {
    Q_OBJECT

public:
    // The dialogs default to the real ones.
    explicit TSandrelMainForm(QWidget* owner = nullptr, std::shared_ptr<TSandrelDialogs> dialogs = nullptr);
    ~TSandrelMainForm() override;

    QLabel* PageModeLabel;
    QComboBox* PageLayoutCombo;
    QLabel* PageLayoutLabel;
    QComboBox* PageModeCombo;
    QLabel* ViewDirectionLabel;
    QComboBox* ViewDirectionCombo;
    QPushButton* CloseButton;
    TSaveDialog PdfSaveDialog;
    QLabel* MsgLabel;
    QCheckBox* DeleteTailCheck;

    void FormShow(QObject* sender);
    void FormCloseQuery(QObject* sender, bool& canClose);
    void CloseButtonClick(QObject* sender);

    bool CanAcceptFiles(TStrings* paths);
    bool ProcessFiles(TStrings* paths);
    // The drop callback: ProcessFiles, with nothing let out into the drop
    // layer; an exception is shown and ends that drop.
    bool ProcessDroppedFiles(TStrings* paths);
    UnicodeString MakeOutputPath(const UnicodeString& source, const UnicodeString& folder);
    bool ConvertFile(const UnicodeString& outputPath);
    void ApplySettingToControls();
    void StoreControlsToSetting();

    // FormShow as a whole, guarded as the window's first showing guards it:
    // an exception ends it and is shown in the error box; the window stays
    // open. The showing itself runs the settings' loading before the window
    // is on screen and the rest of FormShow right after.
    void RunFormShow();

    // True while the window is registered as a drop target.
    bool IsDropRegistered() const;

    static const char16_t* CommandLineMessage;
    static const char16_t* LoadFailedMessage;
    static const char16_t* ApplyFailedMessage;
    static const char16_t* SaveFailedMessage;
    static const char16_t* OverwriteQuestion;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    // The window as the drop layer knows it.
    HWND WindowHandle();

private:
    void ApplyFonts();
    // FormShow's steps after the settings are loaded: the drop registration,
    // the lists, the command line.
    void FormShowAfterLoad();
    // Runs action; the message of an exception that leaves it, none when
    // none did.
    static std::optional<UnicodeString> EscapedMessage(const std::function<void()>& action);
    // Runs action; an exception that leaves it is shown in the error box,
    // the cursor set back. True when none did.
    bool RunGuarded(const std::function<void()>& action);
    void ShowEscapedException(const UnicodeString& message);
    bool ProcessOneFile(const UnicodeString& path);
    bool ProcessSeveralFiles(TStrings* paths);

    std::unique_ptr<Ui::SandrelMainForm> Form;
    std::shared_ptr<TSandrelDialogs> Dialogs;
    bool Shown = false;

    UnicodeString FSourceFile;
    orvik::TDrop FDrop;
};

// The program's main form, once created.
extern TSandrelMainForm* SandrelMainForm;
