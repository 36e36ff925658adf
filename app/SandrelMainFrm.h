#pragma once
// The tool's one window: three lists for the page mode, the page layout and
// the reading direction, and a close button. PDF files dropped on it or
// named on the command line are converted one by one with the chosen values.
// The dialogs run on the window's thread; the files are then loaded, edited
// and saved on a worker thread of the window's own, one at a time and in
// order, while the window keeps answering and shows which file is being
// converted. Each file's failure is shown, in order, before the next file
// starts. While a batch runs no other can start: drops are refused and the
// lists, whose values the batch took at its start, are disabled.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/ConversionBatch.h"
#include "app/SandrelDialogs.h"
#include "app/WorkerThread.h"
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
    // Below the lists: the file being converted and its place in the batch
    // ("3 / 300"); empty while nothing runs.
    QLabel* ProgressLabel;

    void FormShow(QObject* sender);
    // Revokes the drop target, stores the lists into the settings and saves
    // them; settings that cannot be saved are reported in a box naming the
    // file. Leaves canClose as it is: the window closes all the same.
    void FormCloseQuery(QObject* sender, bool& canClose);
    void CloseButtonClick(QObject* sender);

    // True when every path has the extension ".pdf" in any letter case and
    // no batch is under way (nor waiting to start).
    bool CanAcceptFiles(TStrings* paths);
    // Asks for the output (the save dialog for one path, the folder picker
    // for several, then once whether existing files may be replaced) and
    // starts converting on the worker; returns before the files are done.
    // False, converting nothing, for a path that is no PDF, a cancelled
    // picker, a declined question, or a batch already under way; true
    // otherwise, also for a cancelled save dialog.
    bool ProcessFiles(TStrings* paths);
    // The drop callback: takes a copy of the paths and runs ProcessFiles on
    // them from the event loop, once the drop has returned. False when a
    // batch is under way or a path is no PDF. Nothing leaves it.
    bool ProcessDroppedFiles(TStrings* paths);
    UnicodeString MakeOutputPath(const UnicodeString& source, const UnicodeString& folder);
    // Converts FSourceFile into outputPath on the calling thread with the
    // lists' values and shows a failure; true only when the file was loaded,
    // changed and saved.
    bool ConvertFile(const UnicodeString& outputPath);
    void ApplySettingToControls();
    void StoreControlsToSetting();

    // True from an accepted drop or a started ProcessFiles to the end of its
    // batch.
    bool IsBusy() const { return Work != TWork::Idle; }

    // What converts one file: the editor by default. It runs on the worker
    // thread and must not let an exception leave it.
    using TConversion = std::function<TConversionOutcome(const TConversionJob&, const TViewValues&)>;
    void SetConversion(TConversion conversion);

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
    // In the progress label while a batch finishes before the window closes.
    static const char16_t* ClosingAfterSaveMessage;

protected:
    void showEvent(QShowEvent* event) override;
    // During a batch the close waits: the file being converted is finished
    // (its save included), the rest of the batch is dropped, and then the
    // window closes as usual.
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

    // The batch on the worker: StartBatch takes the lists' values and runs
    // the first job; each job's end, back on this thread, reports it and
    // runs the next; EndBatch sets the window back (and closes it when a
    // close waited).
    void StartBatch(std::vector<TConversionJob> jobs);
    void RunNextJob();
    void JobFinished(const TConversionOutcome& outcome);
    void EndBatch();
    // Shows a file's failure; true when it was converted.
    bool ReportOutcome(const TConversionJob& job, const TConversionOutcome& outcome);
    void ShowProgress(size_t position, const UnicodeString& source);
    void SetListsEnabled(bool enabled);
    // Where the window puts the focus when it has none: the first widget in
    // its tab order that takes it. Null when none does.
    QWidget* FirstFocus();
    TViewValues ListValues();

    std::unique_ptr<Ui::SandrelMainForm> Form;
    std::shared_ptr<TSandrelDialogs> Dialogs;
    bool Shown = false;

    UnicodeString FSourceFile;
    orvik::TDrop FDrop;

    enum class TWork { Idle, DropQueued, Asking, Converting };
    TWork Work = TWork::Idle;
    // The batch under way: its jobs, the next one to run, and its values.
    std::vector<TConversionJob> Jobs;
    size_t NextJob = 0;
    TViewValues BatchValues;
    bool CloseWaiting = false;
    // The window's focus when the batch started, given back at its end
    // (null: it had none, and gets FirstFocus).
    QPointer<QWidget> FocusBeforeBatch;
    TConversion Conversion;
    // Last, so that it ends (its running task finished) before the rest.
    std::unique_ptr<TWorkerThread> Worker;
};

// The program's main form, once created.
extern TSandrelMainForm* SandrelMainForm;
