#include "app/SandrelMainFrm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/ConversionMessages.h"
#include "app/SandrelSetting.h"
#include "app/ViewListPositions.h"
#include "app/ViewSettingTables.h"
#include "pdf/PdfCatalogEditor.h"
#include "platform/Exceptions.h"
#include "platform/IOUtils.h"
#include "platform/SysUtils.h"
#include "platform/qt/QtDropBridge.h"
// The generated code names its parameter after the form, as the global
// form pointer is named.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include "ui_SandrelMainFrm.h"
#pragma GCC diagnostic pop

TSandrelMainForm* SandrelMainForm = nullptr;

const char16_t* TSandrelMainForm::CommandLineMessage = u"コマンドラインパラメータは実在するPDFファイルのみです";
const char16_t* TSandrelMainForm::LoadFailedMessage = u"PDFを読み込みできませんでした";
const char16_t* TSandrelMainForm::ApplyFailedMessage = u"PDFの変換に失敗しました";
const char16_t* TSandrelMainForm::SaveFailedMessage = u"PDFを保存できませんでした";
const char16_t* TSandrelMainForm::OverwriteQuestion = u"同じフォルダーに保存すると上書きになりますが続行しますか?";
const char16_t* TSandrelMainForm::ClosingAfterSaveMessage = u"保存が終わりしだい閉じます";

namespace {

constexpr int FormFontPixels = 13;
constexpr int MessageFontPixels = 16;

// The window's font first; where it is not installed, a Japanese font that
// is, so that no caption shows as boxes.
QStringList FormFontFamilies() {
    const QStringList wanted = {u"Yu Gothic UI"_qs, u"Noto Sans CJK JP"_qs,   u"Noto Sans JP"_qs,
                                u"IPAexGothic"_qs,  u"IPAGothic"_qs,          u"VL Gothic"_qs,
                                u"TakaoPGothic"_qs, u"Droid Sans Fallback"_qs};
    QStringList installed;
    for (const QString& family : wanted)
        if (QFontDatabase::hasFamily(family)) installed << family;
    return installed;
}

QFont FormFont(const QFont& base, int pixels) {
    QFont font(base);
    const QStringList families = FormFontFamilies();
    if (!families.isEmpty()) font.setFamilies(families);
    font.setPixelSize(pixels);
    return font;
}

TConversionOutcome ConvertWithEditor(const TConversionJob& job, const TViewValues& values);

// The list's items from its setting's table, in the table's order.
template <typename TCode, size_t N>
void FillList(QComboBox* list, const TViewSettingRow<TCode> (&rows)[N]) {
    list->clear();
    for (const TViewSettingRow<TCode>& row : rows) list->addItem(QString::fromUtf16(row.Item));
}

// A relative command-line path, taken against the current folder.
UnicodeString FullCommandLinePath(const UnicodeString& path) {
    if (path.IsEmpty() || path[1] == PathDelim) return path;
    return TPath::Combine(GetCurrentDir(), path);
}

}  // namespace

TSandrelMainForm::TSandrelMainForm(QWidget* owner, std::shared_ptr<TSandrelDialogs> dialogs)
    : QWidget(owner),
      Form(std::make_unique<Ui::SandrelMainForm>()),
      Dialogs(dialogs ? std::move(dialogs) : std::make_shared<TQtSandrelDialogs>()) {
    Form->setupUi(this);
    PageModeLabel = Form->PageModeLabel;
    PageLayoutCombo = Form->PageLayoutCombo;
    PageLayoutLabel = Form->PageLayoutLabel;
    PageModeCombo = Form->PageModeCombo;
    ViewDirectionLabel = Form->ViewDirectionLabel;
    ViewDirectionCombo = Form->ViewDirectionCombo;
    CloseButton = Form->CloseButton;
    MsgLabel = Form->MsgLabel;
    DeleteTailCheck = Form->DeleteTailCheck;
    ProgressLabel = Form->ProgressLabel;

    FillList(PageModeCombo, PageModeRows);
    FillList(PageLayoutCombo, PageLayoutRows);
    FillList(ViewDirectionCombo, DirectionRows);

    PdfSaveDialog.DefaultExt = u".pdf";
    PdfSaveDialog.Filter = u"PDFファイル(*.pdf)|*.pdf";
    PdfSaveDialog.OverwritePrompt = true;

    // A dialog-style frame: a title and a close button, neither minimise nor
    // maximise, not resizable (some window managers, openbox among them,
    // offer minimising every normal window all the same). The window stays a
    // normal top-level window, not a dialog, so that it keeps its taskbar
    // entry.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(288, 180);
    setWindowIcon(ProgramIcon());
    ApplyFonts();
    connect(CloseButton, &QPushButton::clicked, this, [this] { CloseButtonClick(CloseButton); });
    SetConversion(nullptr);
    Worker = std::make_unique<TWorkerThread>();
    if (!SandrelMainForm) SandrelMainForm = this;
}

TSandrelMainForm::~TSandrelMainForm() {
    // The file on the worker is finished, so that no save is cut short.
    Worker->Stop();
    if (SandrelMainForm == this) SandrelMainForm = nullptr;
}

void TSandrelMainForm::ApplyFonts() {
    setFont(FormFont(font(), FormFontPixels));
    MsgLabel->setFont(FormFont(font(), MessageFontPixels));
    // The captions size themselves to their text from where they stand, so
    // that a wider substitute font does not cut them off.
    for (QLabel* label : {PageModeLabel, PageLayoutLabel, ViewDirectionLabel}) label->adjustSize();
}

void TSandrelMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (Shown || event->spontaneous()) return;
    Shown = true;
    // The settings, the window's placement with them, are loaded now, before
    // the window is on screen, so that it appears where it was left. The rest
    // runs right after the window is on screen, so that the dialogs that the
    // command line may open have their parent window in view; an exception
    // from loading is shown then, and ends the start there.
    std::optional<UnicodeString> loadFailure = EscapedMessage([] { GetSetting()->Load(); });
    QTimer::singleShot(0, this, [this, loadFailure = std::move(loadFailure)] {
        for (const UnicodeString& text : TSandrelSetting::TakeSettingsFileMessages()) Dialogs->ShowMessage(text, this);
        if (loadFailure)
            ShowEscapedException(*loadFailure);
        else
            RunGuarded([this] { FormShowAfterLoad(); });
    });
}

void TSandrelMainForm::closeEvent(QCloseEvent* event) {
    if (Work == TWork::Converting) {
        CloseWaiting = true;
        CloseButton->setEnabled(false);
        ProgressLabel->setText(QString::fromUtf16(ClosingAfterSaveMessage));
        event->ignore();
        return;
    }
    Work = TWork::Idle;  // a drop not yet started is dropped
    // The settings are saved on the way out; should that raise, the box says
    // so and the window closes all the same.
    bool canClose = true;
    RunGuarded([&] { FormCloseQuery(this, canClose); });
    if (canClose)
        event->accept();
    else
        event->ignore();
}

void TSandrelMainForm::RunFormShow() {
    RunGuarded([this] { FormShow(this); });
}

std::optional<UnicodeString> TSandrelMainForm::EscapedMessage(const std::function<void()>& action) {
    try {
        action();
        return std::nullopt;
    } catch (const Exception& e) {
        return e.Message;
    } catch (const std::exception& e) {
        return UnicodeString::FromUtf8(e.what());
    } catch (...) {
        return UnicodeString();
    }
}

bool TSandrelMainForm::RunGuarded(const std::function<void()>& action) {
    const std::optional<UnicodeString> message = EscapedMessage(action);
    if (message) ShowEscapedException(*message);
    return !message;
}

void TSandrelMainForm::ShowEscapedException(const UnicodeString& message) {
    Dialogs->SetCursor(crDefault);
    Dialogs->ShowException(message, this);
}

HWND TSandrelMainForm::WindowHandle() { return DropWindowHandle(this); }

bool TSandrelMainForm::IsDropRegistered() const { return FDrop.GetWindow() != nullptr; }

void TSandrelMainForm::FormShow(QObject*) {
    GetSetting()->Load();
    for (const UnicodeString& text : TSandrelSetting::TakeSettingsFileMessages()) Dialogs->ShowMessage(text, this);
    FormShowAfterLoad();
}

void TSandrelMainForm::FormShowAfterLoad() {
    FDrop.Register(
        WindowHandle(), this, [this](TStrings* paths) { return CanAcceptFiles(paths); },
        [this](TStrings* paths) { return ProcessDroppedFiles(paths); });
    ApplySettingToControls();
    if (ParamCount() > 0) {
        TStringList paths;
        for (int i = 1; i <= ParamCount(); ++i) paths.Add(FullCommandLinePath(ParamStr(i)));
        if (!ProcessFiles(&paths)) Dialogs->ShowMessage(CommandLineMessage, this);
    }
}

void TSandrelMainForm::FormCloseQuery(QObject*, bool&) {
    FDrop.Revoke();
    StoreControlsToSetting();
    const std::vector<TUnsavedSettingsFile> unsaved = GetSetting()->Save();
    if (!unsaved.empty()) Dialogs->ShowMessage(SettingsNotSavedText(unsaved), this);
}

void TSandrelMainForm::CloseButtonClick(QObject*) { close(); }

namespace {

bool AreAllPdf(const TStrings& paths) {
    if (paths.Count() == 0) return false;
    for (int i = 0; i < paths.Count(); ++i)
        if (ExtractFileExt(paths[i]).LowerCase() != u".pdf") return false;
    return true;
}

}  // namespace

bool TSandrelMainForm::CanAcceptFiles(TStrings* paths) { return !IsBusy() && AreAllPdf(*paths); }

void TSandrelMainForm::SetConversion(TConversion conversion) {
    Conversion = conversion ? std::move(conversion) : TConversion(ConvertWithEditor);
}

bool TSandrelMainForm::ProcessFiles(TStrings* paths) {
    if (IsBusy() || !AreAllPdf(*paths)) return false;
    Work = TWork::Asking;
    // Whatever ends the asking without a batch (a cancel, an exception)
    // leaves the window free again.
    struct TAskingEnd {
        TSandrelMainForm* Form;
        ~TAskingEnd() {
            if (Form->Work == TWork::Asking) Form->Work = TWork::Idle;
        }
    } askingEnd{this};
    if (paths->Count() == 1) return ProcessOneFile((*paths)[0]);
    return ProcessSeveralFiles(paths);
}

bool TSandrelMainForm::ProcessOneFile(const UnicodeString& path) {
    FSourceFile = path;
    const UnicodeString proposal = MakeOutputPath(path, UnicodeString());
    PdfSaveDialog.FileName = ExtractFileName(proposal);
    PdfSaveDialog.InitialDir = ExtractFilePath(proposal);
    if (Dialogs->ExecuteSaveDialog(PdfSaveDialog, this)) StartBatch({TConversionJob{path, PdfSaveDialog.FileName, {}}});
    return true;
}

bool TSandrelMainForm::ProcessSeveralFiles(TStrings* paths) {
    const UnicodeString start = ExtractFilePath((*paths)[0]);
    UnicodeString folder;
    if (!Dialogs->SelectDirectory(start, folder, u"保存フォルダーの指定", u"保存フォルダー", u"選択", this))
        return false;
    TConversionBatch batch = PlanBatch(*paths, folder);
    if (!batch.Replaced.empty() && !Dialogs->ConfirmOkCancel(ReplaceQuestion(batch, OverwriteQuestion), this))
        return false;
    StartBatch(std::move(batch.Jobs));
    return true;
}

bool TSandrelMainForm::ProcessDroppedFiles(TStrings* paths) {
    if (IsBusy() || !AreAllPdf(*paths)) return false;
    Work = TWork::DropQueued;
    auto copy = std::make_shared<TStringList>();
    for (int i = 0; i < paths->Count(); ++i) copy->Add((*paths)[i]);
    // The drop returns first: the dialogs and the batch run from the event
    // loop, not inside the drag-and-drop machinery.
    QTimer::singleShot(0, this, [this, copy] {
        if (Work != TWork::DropQueued) return;  // the window closed meanwhile
        Work = TWork::Idle;
        RunGuarded([&] { ProcessFiles(copy.get()); });
    });
    return true;
}

UnicodeString TSandrelMainForm::MakeOutputPath(const UnicodeString& source, const UnicodeString& folder) {
    return OutputPathIn(source, folder);
}

namespace {

// Why a file was not converted, for whoever runs the tool from a terminal:
// the message box only says that it failed.
void ReportRefusal(const UnicodeString& path, const TPdfCatalogEditor& editor) {
    const TPdfRefusal& refusal = editor.GetRefusal();
    std::fprintf(stderr, "sandrel: %s: %s: %s\n", path.ToUtf8().c_str(), RefusalKindName(refusal.Kind),
                 refusal.Text.c_str());
}

// The editor's conversion of one file; an exception that leaves it becomes
// the outcome Raised, so that it can run on the worker.
TConversionOutcome ConvertWithEditor(const TConversionJob& job, const TViewValues& values) {
    TConversionOutcome outcome;
    try {
        TPdfCatalogEditor editor;
        const auto fail = [&](TConversionOutcome::TStage stage, const UnicodeString& path) {
            ReportRefusal(path, editor);
            outcome.Stage = stage;
            outcome.Refusal = editor.GetRefusal();
            return outcome;
        };
        if (!editor.LoadFromFile(job.Source)) return fail(TConversionOutcome::LoadFailed, job.Source);
        if (!editor.ApplyViewSettings(values.Mode, values.Layout, values.Direction))
            return fail(TConversionOutcome::ApplyFailed, job.Source);
        // A signature is found by the pass that writes the file out: the
        // file itself is refused, as by the edit.
        if (!editor.SaveToFile(job.Output))
            return editor.GetRefusal().Kind == TPdfRefusalKind::Signed
                       ? fail(TConversionOutcome::ApplyFailed, job.Source)
                       : fail(TConversionOutcome::SaveFailed, job.Output);
    } catch (const Exception& e) {
        outcome = {TConversionOutcome::Raised, {}, e.Message};
    } catch (const std::exception& e) {
        outcome = {TConversionOutcome::Raised, {}, UnicodeString::FromUtf8(e.what())};
    } catch (...) {
        outcome = {TConversionOutcome::Raised, {}, UnicodeString()};
    }
    return outcome;
}

}  // namespace

TViewValues TSandrelMainForm::ListValues() {
    StoreControlsToSetting();
    const TSandrelSetting* setting = GetSetting();
    return {setting->PageMode, setting->PageLayout, setting->Direction};
}

bool TSandrelMainForm::ConvertFile(const UnicodeString& outputPath) {
    const TConversionJob job{FSourceFile, outputPath, {}};
    return ReportOutcome(job, Conversion(job, ListValues()));
}

bool TSandrelMainForm::ReportOutcome(const TConversionJob& job, const TConversionOutcome& outcome) {
    switch (outcome.Stage) {
        case TConversionOutcome::Converted: return true;
        case TConversionOutcome::LoadFailed:
            Dialogs->ShowMessage(FailureText(LoadFailedMessage, job.Source, outcome.Refusal), this);
            break;
        case TConversionOutcome::ApplyFailed:
            Dialogs->ShowMessage(FailureText(ApplyFailedMessage, job.Source, outcome.Refusal), this);
            break;
        case TConversionOutcome::SaveFailed:
            Dialogs->ShowMessage(FailureText(SaveFailedMessage, job.Output, outcome.Refusal), this);
            break;
        case TConversionOutcome::Raised: ShowEscapedException(outcome.Exception); break;
    }
    return false;
}

void TSandrelMainForm::StartBatch(std::vector<TConversionJob> jobs) {
    BatchValues = ListValues();
    Jobs = std::move(jobs);
    NextJob = 0;
    Work = TWork::Converting;
    // Disabling the list that has the focus moves it on (to the close
    // button), as does a first activation during the batch; the focus comes
    // back when the batch ends.
    FocusBeforeBatch = focusWidget();
    SetListsEnabled(false);
    if (!RunGuarded([this] { RunNextJob(); })) EndBatch();
}

void TSandrelMainForm::RunNextJob() {
    while (NextJob < Jobs.size() && !CloseWaiting) {
        const TConversionJob& job = Jobs[NextJob++];
        if (job.IsRefused()) {
            std::fprintf(stderr, "sandrel: %s: not converted: %s takes the name %s\n", job.Source.ToUtf8().c_str(),
                         job.NameTakenBy.ToUtf8().c_str(), job.Output.ToUtf8().c_str());
            Dialogs->ShowMessage(SameNameText(job), this);
            continue;
        }
        FSourceFile = job.Source;
        ShowProgress(NextJob, job.Source);
        Dialogs->SetCursor(crHourGlass);
        Worker->Post([this, job, values = BatchValues, convert = Conversion] {
            const TConversionOutcome outcome = convert(job, values);
            QMetaObject::invokeMethod(
                this, [this, outcome] { JobFinished(outcome); }, Qt::QueuedConnection);
        });
        return;
    }
    EndBatch();
}

void TSandrelMainForm::JobFinished(const TConversionOutcome& outcome) {
    if (Work != TWork::Converting || NextJob == 0) return;
    Dialogs->SetCursor(crDefault);
    const TConversionJob& job = Jobs[NextJob - 1];
    // An exception, in the work or in showing how it ended, ends the batch.
    const bool shown = RunGuarded([&] { ReportOutcome(job, outcome); });
    if (!shown || outcome.Stage == TConversionOutcome::Raised || !RunGuarded([this] { RunNextJob(); })) EndBatch();
}

void TSandrelMainForm::EndBatch() {
    if (Work != TWork::Converting) return;
    Jobs.clear();
    NextJob = 0;
    Work = TWork::Idle;
    ProgressLabel->clear();
    SetListsEnabled(true);
    CloseButton->setEnabled(true);
    QWidget* focus = FocusBeforeBatch ? FocusBeforeBatch.data() : FirstFocus();
    if (focus && focus->isEnabled()) focus->setFocus();
    FocusBeforeBatch.clear();
    if (std::exchange(CloseWaiting, false)) close();
}

void TSandrelMainForm::ShowProgress(size_t position, const UnicodeString& source) {
    const QString count = QStringLiteral("変換中 %1 / %2").arg(position).arg(Jobs.size());
    const QString name = QString::fromUtf16(DisplayText(ExtractFileName(source)).c_str());
    ProgressLabel->setText(count + u'\n' +
                           ProgressLabel->fontMetrics().elidedText(name, Qt::ElideMiddle, ProgressLabel->width()));
}

QWidget* TSandrelMainForm::FirstFocus() {
    for (QWidget* widget = nextInFocusChain(); widget != this; widget = widget->nextInFocusChain())
        if (widget->isEnabled() && widget->isVisibleTo(this) && (widget->focusPolicy() & Qt::TabFocus)) return widget;
    return nullptr;
}

void TSandrelMainForm::SetListsEnabled(bool enabled) {
    for (QComboBox* list : {PageModeCombo, PageLayoutCombo, ViewDirectionCombo}) list->setEnabled(enabled);
}

void TSandrelMainForm::ApplySettingToControls() {
    const TSandrelSetting* setting = GetSetting();
    PageModeCombo->setCurrentIndex(PageModeToPosition(setting->PageMode));
    PageLayoutCombo->setCurrentIndex(PageLayoutToPosition(setting->PageLayout));
    ViewDirectionCombo->setCurrentIndex(DirectionToPosition(setting->Direction));
}

void TSandrelMainForm::StoreControlsToSetting() {
    TSandrelSetting* setting = GetSetting();
    setting->PageMode = PositionToPageMode(PageModeCombo->currentIndex());
    setting->PageLayout = PositionToPageLayout(PageLayoutCombo->currentIndex());
    setting->Direction = PositionToDirection(ViewDirectionCombo->currentIndex());
}
