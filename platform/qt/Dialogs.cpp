#include "platform/qt/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

#include "platform/MessageBox.h"
#include "platform/SysUtils.h"

namespace {

QString ToQ(const UnicodeString& text) { return QString::fromUtf16(text.c_str(), text.Length()); }

UnicodeString FromQ(const QString& text) {
    return UnicodeString(
        std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
}

QStringList SplitFilter(const UnicodeString& filter) { return ToQ(filter).split(u'|'); }

QString NameFilter(const QString& description, const QString& patterns) {
    const QString shown = QString(patterns).replace(u';', u' ');
    if (description.contains(u'(' + shown + u')')) return description;
    return description + QStringLiteral(" (") + shown + QChar(u')');
}

QMessageBox::Icon IconOf(unsigned type) {
    switch (type & 0xF0) {
        case MB_ICONERROR: return QMessageBox::Critical;
        case MB_ICONQUESTION: return QMessageBox::Question;
        case MB_ICONWARNING: return QMessageBox::Warning;
        case MB_ICONINFORMATION: return QMessageBox::Information;
        default: return QMessageBox::NoIcon;
    }
}

QMessageBox::StandardButtons ButtonsOf(unsigned type) {
    switch (type & 0x0F) {
        case MB_OKCANCEL: return QMessageBox::Ok | QMessageBox::Cancel;
        case MB_YESNO: return QMessageBox::Yes | QMessageBox::No;
        default: return QMessageBox::Ok;
    }
}

int AnswerOf(int button) {
    switch (button) {
        case QMessageBox::Cancel: return IDCANCEL;
        case QMessageBox::Yes: return IDYES;
        case QMessageBox::No: return IDNO;
        default: return IDOK;
    }
}

int ShowQtMessageBox(const UnicodeString& text, const UnicodeString& caption, unsigned type) {
    QMessageBox box(IconOf(type), caption.IsEmpty() ? QStringLiteral("Error") : ToQ(caption), ToQ(text),
                    ButtonsOf(type), QApplication::activeWindow());
    return AnswerOf(box.exec());
}

TCursor& CurrentCursor() {
    static TCursor cursor = crDefault;
    return cursor;
}

}  // namespace

UnicodeString FilterToNameFilters(const UnicodeString& filter) {
    const QStringList parts = SplitFilter(filter);
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) filters << NameFilter(parts[i], parts[i + 1]);
    return FromQ(filters.join(QStringLiteral(";;")));
}

bool TSaveDialog::Execute(QWidget* parent) {
    QFileDialog dialog(parent, ToQ(Title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !OverwritePrompt);
    dialog.setNameFilters(ToQ(FilterToNameFilters(Filter)).split(QStringLiteral(";;")));
    UnicodeString suffix = DefaultExt;
    if (!suffix.IsEmpty() && suffix[1] == u'.') suffix.Delete(1, 1);
    dialog.setDefaultSuffix(ToQ(suffix));
    if (!InitialDir.IsEmpty()) dialog.setDirectory(ToQ(InitialDir));
    dialog.selectFile(ToQ(FileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    FileName = FromQ(dialog.selectedFiles().first());
    return true;
}

bool SelectDirectory(const UnicodeString& start, UnicodeString& folder, const UnicodeString& title,
                     const UnicodeString& folderLabel, const UnicodeString& okLabel, QWidget* parent) {
    QFileDialog dialog(parent, ToQ(title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::FileName, ToQ(folderLabel));
    dialog.setLabelText(QFileDialog::Accept, ToQ(okLabel));
    dialog.setDirectory(ToQ(start));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    folder = ExcludeTrailingPathDelimiter(FromQ(dialog.selectedFiles().first()));
    return true;
}

void ShowMessage(const UnicodeString& text, QWidget* parent) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), ToQ(text), QMessageBox::Ok, parent);
    box.exec();
}

bool ConfirmOkCancel(const UnicodeString& text, QWidget* parent) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(), ToQ(text),
                    QMessageBox::Ok | QMessageBox::Cancel, parent);
    return box.exec() == QMessageBox::Ok;
}

void ShowErrorMessage(const UnicodeString& title, const UnicodeString& text, QWidget* parent) {
    QMessageBox box(QMessageBox::Critical, ToQ(title), ToQ(text), QMessageBox::Ok, parent);
    box.exec();
}

void SetScreenCursor(TCursor cursor) {
    if (cursor == CurrentCursor()) return;
    if (cursor == crHourGlass)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    CurrentCursor() = cursor;
}

TCursor GetScreenCursor() { return CurrentCursor(); }

void InstallQtMessageBoxHook() { SetMessageBoxHook(ShowQtMessageBox); }
