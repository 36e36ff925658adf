#include "app/SandrelMainFrm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <optional>
#include <utility>

#include "app/CommandLine.h"
#include "app/SandrelSetting.h"
#include "app/ViewListPositions.h"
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
    ApplyFonts();
    connect(CloseButton, &QPushButton::clicked, this, [this] { CloseButtonClick(CloseButton); });
    if (!SandrelMainForm) SandrelMainForm = this;
}

TSandrelMainForm::~TSandrelMainForm() {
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
        if (loadFailure)
            ShowEscapedException(*loadFailure);
        else
            RunGuarded([this] { FormShowAfterLoad(); });
    });
}

void TSandrelMainForm::closeEvent(QCloseEvent* event) {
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
    GetSetting()->Save();
}

void TSandrelMainForm::CloseButtonClick(QObject*) { close(); }

bool TSandrelMainForm::CanAcceptFiles(TStrings* paths) {
    if (paths->Count() == 0) return false;
    for (int i = 0; i < paths->Count(); ++i)
        if (ExtractFileExt((*paths)[i]).LowerCase() != u".pdf") return false;
    return true;
}

bool TSandrelMainForm::ProcessFiles(TStrings* paths) {
    if (!CanAcceptFiles(paths)) return false;
    if (paths->Count() == 1) return ProcessOneFile((*paths)[0]);
    return ProcessSeveralFiles(paths);
}

bool TSandrelMainForm::ProcessOneFile(const UnicodeString& path) {
    FSourceFile = path;
    const UnicodeString proposal = MakeOutputPath(path, UnicodeString());
    PdfSaveDialog.FileName = ExtractFileName(proposal);
    PdfSaveDialog.InitialDir = ExtractFilePath(proposal);
    if (Dialogs->ExecuteSaveDialog(PdfSaveDialog, this)) {
        Dialogs->SetCursor(crHourGlass);
        ConvertFile(PdfSaveDialog.FileName);
        Dialogs->SetCursor(crDefault);
    }
    return true;
}

bool TSandrelMainForm::ProcessSeveralFiles(TStrings* paths) {
    const UnicodeString start = ExtractFilePath((*paths)[0]);
    UnicodeString folder;
    if (!Dialogs->SelectDirectory(start, folder, u"保存フォルダーの指定", u"保存フォルダー", u"選択", this))
        return false;
    if (ExcludeTrailingPathDelimiter(folder) == ExcludeTrailingPathDelimiter(start) &&
        !Dialogs->ConfirmOkCancel(OverwriteQuestion, this))
        return false;
    for (int i = 0; i < paths->Count(); ++i) {
        FSourceFile = (*paths)[i];
        const UnicodeString output = MakeOutputPath(FSourceFile, folder);
        Dialogs->SetCursor(crHourGlass);
        ConvertFile(output);
        Dialogs->SetCursor(crDefault);
    }
    return true;
}

bool TSandrelMainForm::ProcessDroppedFiles(TStrings* paths) {
    bool processed = false;
    RunGuarded([&] { processed = ProcessFiles(paths); });
    return processed;
}

UnicodeString TSandrelMainForm::MakeOutputPath(const UnicodeString& source, const UnicodeString& folder) {
    if (folder.IsEmpty()) return source;
    return TPath::Combine(folder, ExtractFileName(source));
}

namespace {

// Why a file was not converted, for whoever runs the tool from a terminal:
// the message box only says that it failed.
void ReportRefusal(const UnicodeString& path, const TPdfCatalogEditor& editor) {
    const TPdfRefusal& refusal = editor.GetRefusal();
    std::fprintf(stderr, "sandrel: %s: %s: %s\n", path.ToUtf8().c_str(), RefusalKindName(refusal.Kind),
                 refusal.Text.c_str());
}

}  // namespace

bool TSandrelMainForm::ConvertFile(const UnicodeString& outputPath) {
    StoreControlsToSetting();
    TPdfCatalogEditor editor;
    if (!editor.LoadFromFile(FSourceFile)) {
        ReportRefusal(FSourceFile, editor);
        Dialogs->ShowMessage(LoadFailedMessage, this);
        return false;
    }
    const TSandrelSetting* setting = GetSetting();
    if (!editor.ApplyViewSettings(setting->PageMode, setting->PageLayout, setting->Direction)) {
        ReportRefusal(FSourceFile, editor);
        Dialogs->ShowMessage(ApplyFailedMessage, this);
        return false;
    }
    if (!editor.SaveToFile(outputPath)) {
        ReportRefusal(outputPath, editor);
        Dialogs->ShowMessage(SaveFailedMessage, this);
    }
    return true;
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
