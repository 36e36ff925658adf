#include "platform/qt/Dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>
#include <memory>

#include "platform/MessageBox.h"
#include "platform/SysUtils.h"
#include "platform/qt/QtText.h"

namespace {

QString ToQ(const UnicodeString& text) { return ToQString(text); }
UnicodeString FromQ(const QString& text) { return FromQString(text); }

// Shown when the path that Qt's dialog answers could stand for more than one
// real file or folder (their names differ only in bytes that Qt cannot show).
const char16_t* const kLookAlikeMessage =
    u"%1\nこの名前には表示できない文字が含まれていて、同じ表示になる別の名前と区別できません。"
    u"別の名前を選んでください。";

// A file dialog that answers real paths. Qt shows a name that is not UTF-8
// with U+FFFD, and looks at the file whose name is that look-alike: when the
// dialog is confirmed, the real entry behind Qt's text is looked up, refused
// while it cannot be told apart from another, and given the checks that Qt
// made on the look-alike (an existing folder for the picker, the question
// before replacing a file for the save dialog).
class RealPathFileDialog : public QFileDialog {
public:
    RealPathFileDialog(QWidget* parent, const QString& caption) : QFileDialog(parent, caption) {
        setOption(QFileDialog::DontUseNativeDialog);
    }

    // Makes the dialog ready for a use, as a new one would be: nothing
    // chosen or typed, hint the path that the proposal stands for.
    void Prepare(const UnicodeString& hint) {
        hint_ = hint;
        realPath_ = UnicodeString();
        for (QAbstractItemView* view : findChildren<QAbstractItemView*>()) view->clearSelection();
        if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->clear();
    }

    // Shows path: the folder as far as Qt reaches it, the rest in the name
    // field, so that confirming it at once answers path itself.
    void Propose(const UnicodeString& folder, const UnicodeString& name) {
        UnicodeString reachable, rest;
        SplitQtReachable(folder, reachable, rest);
        if (!reachable.IsEmpty()) setDirectory(ToQ(reachable));
        const UnicodeString shown = ExcludeTrailingPathDelimiter(rest + name);
        if (!shown.IsEmpty()) selectFile(ToQ(QtShownName(shown)));
    }

    // The real path confirmed (after exec answered Accepted).
    const UnicodeString& RealPath() const { return realPath_; }

    // A kept dialog is hidden, not destroyed, after each use: the name
    // completer's list, a window of its own, would stay on screen and take
    // the next click.
    void done(int result) override {
        for (QCompleter* completer : findChildren<QCompleter*>())
            if (QAbstractItemView* list = completer->popup()) list->hide();
        QFileDialog::done(result);
    }

    void accept() override {
        const QStringList files = selectedFiles();
        if (files.isEmpty()) return QFileDialog::accept();
        const UnicodeString shown = FromQ(files.first());
        UnicodeString real;
        if (!RealPathOfShown(shown, hint_, real)) {
            Warn(QString::fromUtf16(kLookAlikeMessage).arg(files.first()));
            return;
        }
        realPath_ = real;
        if (real == shown) return QFileDialog::accept();
        if (fileMode() == QFileDialog::Directory) {
            if (!DirectoryExists(real)) {
                Warn(tr("%1\nDirectory not found.\nPlease verify the correct directory name was given.")
                         .arg(files.first()));
                return;
            }
        } else if (DirectoryExists(real) || (!testOption(QFileDialog::DontConfirmOverwrite) && FileExists(real) &&
                                             !ConfirmReplace(ToQ(ExtractFileName(real))))) {
            return;
        }
        // The checks above stand in for QFileDialog's own, which would look
        // at the look-alike path Qt shows instead of the real one.
        QDialog::accept();  // NOLINT(bugprone-parent-virtual-call)
    }

private:
    void Warn(const QString& text) { QMessageBox::warning(this, windowTitle(), text); }

    bool ConfirmReplace(const QString& name) {
        const QString text = tr("%1 already exists.\nDo you want to replace it?").arg(name);
        return QMessageBox::warning(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
               QMessageBox::Yes;
    }

    UnicodeString hint_;
    UnicodeString realPath_;
};

// A QFileDialog stores its state (history, last folder, sidebar) through
// QSettings when it is destroyed, and QSettings syncs that file to the disk
// on the calling thread: on a slow disk the window would stop answering
// right after each dialog. So a window keeps one dialog of each kind, hidden
// between uses, for its whole life, and the state is stored when the window
// goes, at the program's end. Without a parent window a dialog serves one
// use.
class TFileDialogForUse {
public:
    TFileDialogForUse(QWidget* parent, const char* kind, const QString& caption) {
        const QString name = QLatin1String(kind) + u':' + caption;
        if (parent) dialog_ = parent->findChild<RealPathFileDialog*>(name, Qt::FindDirectChildrenOnly);
        if (dialog_) return;
        if (parent) {
            dialog_ = new RealPathFileDialog(parent, caption);  // the window owns it
        } else {
            own_ = std::make_unique<RealPathFileDialog>(nullptr, caption);
            dialog_ = own_.get();
        }
        dialog_->setObjectName(name);
    }

    RealPathFileDialog& operator*() const { return *dialog_; }
    RealPathFileDialog* operator->() const { return dialog_; }

private:
    RealPathFileDialog* dialog_ = nullptr;
    std::unique_ptr<RealPathFileDialog> own_;
};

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
    const UnicodeString folder = InitialDir.IsEmpty() ? UnicodeString() : IncludeTrailingPathDelimiter(InitialDir);
    const TFileDialogForUse dialog(parent, "save", ToQ(Title));
    dialog->Prepare(folder + FileName);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, !OverwritePrompt);
    dialog->setNameFilters(ToQ(FilterToNameFilters(Filter)).split(QStringLiteral(";;")));
    UnicodeString suffix = DefaultExt;
    if (!suffix.IsEmpty() && suffix[1] == u'.') suffix.Delete(1, 1);
    dialog->setDefaultSuffix(ToQ(suffix));
    dialog->Propose(folder, FileName);
    if (dialog->exec() != QDialog::Accepted || dialog->RealPath().IsEmpty()) return false;
    FileName = dialog->RealPath();
    return true;
}

bool SelectDirectory(const UnicodeString& start, UnicodeString& folder, const UnicodeString& title,
                     const UnicodeString& folderLabel, const UnicodeString& okLabel, QWidget* parent) {
    const TFileDialogForUse dialog(parent, "folder", ToQ(title));
    dialog->Prepare(start);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::FileName, ToQ(folderLabel));
    dialog->setLabelText(QFileDialog::Accept, ToQ(okLabel));
    dialog->Propose(start.IsEmpty() ? start : IncludeTrailingPathDelimiter(start), UnicodeString());
    if (dialog->exec() != QDialog::Accepted || dialog->RealPath().IsEmpty()) return false;
    folder = ExcludeTrailingPathDelimiter(dialog->RealPath());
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
