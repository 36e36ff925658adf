// The Qt dialogs of the platform, answered from a timer while they run.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "platform/MessageBox.h"
#include "platform/qt/Dialogs.h"
#include "platform/qt/QtTranslations.h"

namespace {

// Runs answer on the modal dialog of type T as soon as it is shown.
template <class T>
void AnswerNextDialog(std::function<void(T*)> answer) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            answer(dialog);
        }
    });
    timer->start(10);
}

UnicodeString Text(const QString& text) { return UnicodeString::FromUtf8(text.toStdString()); }

TEST(Dialogs, FiltersShowTheirPatternsOnce) {
    EXPECT_EQ(FilterToNameFilters(u"PDFファイル(*.pdf)|*.pdf"), u"PDFファイル(*.pdf)");
    EXPECT_EQ(FilterToNameFilters(u"Text|*.txt;*.log|All|*"), u"Text (*.txt *.log);;All (*)");
}

TEST(Dialogs, MessageBoxHookShowsAQtBoxAndAnswersItsButton) {
    const MessageBoxHook previous = SetMessageBoxHook(nullptr);
    InstallQtMessageBoxHook();
    QString shownText, shownTitle;
    AnswerNextDialog<QMessageBox>([&](QMessageBox* box) {
        shownText = box->text();
        shownTitle = box->windowTitle();
        box->button(QMessageBox::Cancel)->click();
    });
    EXPECT_EQ(MessageBoxW(nullptr, u"fails to create User folder.", u"Sandrel", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(shownText, "fails to create User folder.");
    EXPECT_EQ(shownTitle, "Sandrel");
    SetMessageBoxHook(previous);
}

TEST(Dialogs, ConfirmationIsTrueOnlyForOk) {
    AnswerNextDialog<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
    EXPECT_TRUE(ConfirmOkCancel(u"続行しますか?"));
    AnswerNextDialog<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Cancel)->click(); });
    EXPECT_FALSE(ConfirmOkCancel(u"続行しますか?"));
}

TEST(Dialogs, FolderPickerStartsInTheFolderAndAnswersWithoutTrailingDelimiter) {
    QTemporaryDir folder;
    QDir(folder.path()).mkdir("out");
    QString title, nameLabel, okLabel, shownFolder;
    AnswerNextDialog<QFileDialog>([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        nameLabel = dialog->labelText(QFileDialog::FileName);
        okLabel = dialog->labelText(QFileDialog::Accept);
        shownFolder = dialog->directory().absolutePath();
        dialog->selectFile(folder.path() + "/out");
        QMetaObject::invokeMethod(dialog, "accept");
    });
    UnicodeString chosen;
    EXPECT_TRUE(SelectDirectory(Text(folder.path() + "/"), chosen, u"保存フォルダーの指定", u"保存フォルダー", u"選択",
                                nullptr));
    EXPECT_EQ(title, "保存フォルダーの指定");
    EXPECT_EQ(nameLabel, "保存フォルダー");
    EXPECT_EQ(okLabel, "選択");
    EXPECT_EQ(shownFolder, folder.path());
    EXPECT_EQ(chosen, Text(folder.path() + "/out"));

    AnswerNextDialog<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_FALSE(SelectDirectory(Text(folder.path()), chosen, u"t", u"n", u"ok", nullptr));
}

TEST(Dialogs, SaveDialogProposesTheNameInTheFolderAndAddsTheDefaultExtension) {
    QTemporaryDir folder;
    QString proposed, shownFolder, filter;
    bool confirmsOverwrite = false;
    AnswerNextDialog<QFileDialog>([&](QFileDialog* dialog) {
        proposed = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
        shownFolder = dialog->directory().absolutePath();
        filter = dialog->selectedNameFilter();
        confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        dialog->selectFile(folder.path() + "/renamed");
        QMetaObject::invokeMethod(dialog, "accept");
    });
    TSaveDialog save;
    save.DefaultExt = u".pdf";
    save.Filter = u"PDFファイル(*.pdf)|*.pdf";
    save.InitialDir = Text(folder.path() + "/");
    save.FileName = u"a.pdf";
    EXPECT_TRUE(save.Execute(nullptr));
    EXPECT_EQ(proposed, "a.pdf");
    EXPECT_EQ(shownFolder, folder.path());
    EXPECT_EQ(filter, "PDFファイル(*.pdf)");
    EXPECT_TRUE(confirmsOverwrite);
    EXPECT_EQ(save.FileName, Text(folder.path() + "/renamed.pdf"));
}

// A folder whose entries' names are not UTF-8: caf\xE9/a\xE9.pdf alone, and
// in twins/ the file x\xE9.pdf and the folder d\xE9/ beside x\xEF\xBF\xBD.pdf
// and d\xEF\xBF\xBD/, which Qt shows the same. (Qt cannot remove them.)
class ByteNameFolder {
public:
    ByteNameFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "sandrel-dialog-names-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
        for (const std::string file : {"/caf\xE9/a\xE9.pdf", "/twins/x\xE9.pdf", "/twins/x\xEF\xBF\xBD.pdf",
                                       "/twins/d\xE9/in.pdf", "/twins/d\xEF\xBF\xBD/in.pdf"}) {
            std::filesystem::create_directories(std::filesystem::path(root_ + file).parent_path());
            std::ofstream(root_ + file) << "x";
        }
    }
    ~ByteNameFolder() { std::filesystem::remove_all(root_); }
    ByteNameFolder(const ByteNameFolder&) = delete;
    ByteNameFolder& operator=(const ByteNameFolder&) = delete;

    UnicodeString Path(const std::string& bytes) const { return UnicodeString::FromFileName(root_ + bytes); }
    QString Shown(const std::string& bytes) const {
        return QFile::decodeName(QByteArray::fromStdString(root_ + bytes));
    }

private:
    std::string root_;
};

// Qt cannot open a folder whose name is not UTF-8: the dialog shows the
// folder above it, with the rest of the proposal in the name field, and
// confirming it answers the real file; Qt asked nothing about replacing it
// (it looked at the look-alike), so the dialog asks.
TEST(Dialogs, SaveDialogAnswersTheRealFileOfAByteName) {
    const ByteNameFolder folder;
    QString shownFolder, proposed, question;
    AnswerNextDialog<QFileDialog>([&](QFileDialog* dialog) {
        shownFolder = dialog->directory().absolutePath();
        proposed = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
        AnswerNextDialog<QMessageBox>([&](QMessageBox* box) {
            question = box->text();
            box->button(QMessageBox::Yes)->click();
        });
        QMetaObject::invokeMethod(dialog, "accept");
    });
    TSaveDialog save;
    save.DefaultExt = u".pdf";
    save.InitialDir = folder.Path("/caf\xE9/");
    save.FileName = UnicodeString::FromFileName("a\xE9.pdf");
    EXPECT_TRUE(save.Execute(nullptr));
    EXPECT_EQ(save.FileName, folder.Path("/caf\xE9/a\xE9.pdf"));
    EXPECT_EQ(shownFolder, folder.Shown(""));
    EXPECT_EQ(proposed, QString::fromUtf8("caf\xEF\xBF\xBD/a\xEF\xBF\xBD.pdf"));
    EXPECT_TRUE(question.startsWith(QString::fromUtf8("a\xEF\xBF\xBD.pdf already exists."))) << question.toStdString();
}

// Confirms the next file dialog as it is shown, notes the text of the
// message box that this brings up, and then cancels the dialog.
void ConfirmAndNoteTheMessage(QString& message) {
    AnswerNextDialog<QFileDialog>([&message](QFileDialog* dialog) {
        AnswerNextDialog<QMessageBox>([&message, dialog](QMessageBox* box) {
            message = box->text();
            box->button(QMessageBox::Ok)->click();
            QTimer::singleShot(0, dialog, &QDialog::reject);
        });
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

// Two files that Qt shows the same: the dialog never guesses which one was
// meant, says so, and stays open.
TEST(Dialogs, DialogsRefuseANameThatCannotBeToldApart) {
    const ByteNameFolder folder;
    QString message;
    ConfirmAndNoteTheMessage(message);
    TSaveDialog save;
    save.InitialDir = folder.Path("/twins");
    save.FileName = UnicodeString::FromFileName("x\xE9.pdf");
    EXPECT_FALSE(save.Execute(nullptr));
    EXPECT_EQ(save.FileName, UnicodeString::FromFileName("x\xE9.pdf"));
    EXPECT_TRUE(message.startsWith(folder.Shown("/twins/x\xE9.pdf"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromUtf8("区別できません"))) << message.toStdString();

    message.clear();
    ConfirmAndNoteTheMessage(message);
    UnicodeString chosen;
    EXPECT_FALSE(SelectDirectory(folder.Path("/twins/d\xE9/"), chosen, u"t", u"n", u"ok", nullptr));
    EXPECT_TRUE(message.contains(QString::fromUtf8("区別できません"))) << message.toStdString();
}

TEST(Dialogs, FolderPickerAnswersTheRealFolderOfAByteName) {
    const ByteNameFolder folder;
    QString shownFolder;
    AnswerNextDialog<QFileDialog>([&](QFileDialog* dialog) {
        shownFolder = dialog->directory().absolutePath();
        QMetaObject::invokeMethod(dialog, "accept");
    });
    UnicodeString chosen;
    EXPECT_TRUE(SelectDirectory(folder.Path("/caf\xE9/"), chosen, u"t", u"n", u"ok", nullptr));
    EXPECT_EQ(chosen, folder.Path("/caf\xE9"));
    EXPECT_EQ(shownFolder, folder.Shown(""));
}

// Puts Qt's own settings (QtProject.conf, where a file dialog stores its
// state) into a folder of its own while it lives.
class QtSettingsFolder {
public:
    QtSettingsFolder() {
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, folder_.path());
    }
    ~QtSettingsFolder() {
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope,
                               QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }
    QtSettingsFolder(const QtSettingsFolder&) = delete;
    QtSettingsFolder& operator=(const QtSettingsFolder&) = delete;

    bool Written() const { return QFile::exists(folder_.path() + "/QtProject.conf"); }

private:
    QTemporaryDir folder_;
};

// A file dialog stores its state through QSettings, which syncs the file to
// the disk, when it is destroyed: a window keeps one dialog of each kind for
// its life, so that this happens when the window goes, not while it is in
// use. Each use starts as a new dialog would: the proposal alone, nothing
// left of the use before.
TEST(Dialogs, AWindowKeepsItsDialogsAndTheirStateIsStoredWhenItGoes) {
    const QtSettingsFolder settings;
    QTemporaryDir folder;
    QDir(folder.path()).mkdir("out");
    auto window = std::make_unique<QWidget>();

    UnicodeString chosen;
    QPointer<QWidget> completions;
    AnswerNextDialog<QFileDialog>([&](QFileDialog* dialog) {
        dialog->selectFile(folder.path() + "/out");
        auto* completer = dialog->findChild<QCompleter*>();
        ASSERT_NE(completer, nullptr);
        completer->complete();  // the name's completions, as typing shows them
        completions = completer->popup();
        QMetaObject::invokeMethod(dialog, "accept");
    });
    EXPECT_TRUE(SelectDirectory(Text(folder.path()), chosen, u"t", u"n", u"ok", window.get()));
    EXPECT_EQ(chosen, Text(folder.path() + "/out"));
    ASSERT_TRUE(completions);
    EXPECT_FALSE(completions->isVisible()) << "no list of the hidden dialog stays on screen";
    AnswerNextDialog<QFileDialog>([](QFileDialog* dialog) { QMetaObject::invokeMethod(dialog, "accept"); });
    EXPECT_TRUE(SelectDirectory(Text(folder.path()), chosen, u"t", u"n", u"ok", window.get()));
    EXPECT_EQ(chosen, Text(folder.path())) << "nothing left of the first use";

    QString proposed;
    for (const char16_t* name : {u"a.pdf", u"b.pdf"}) {
        AnswerNextDialog<QFileDialog>([&](QFileDialog* dialog) {
            proposed = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
            QMetaObject::invokeMethod(dialog, "accept");
        });
        TSaveDialog save;
        save.InitialDir = Text(folder.path());
        save.FileName = name;
        EXPECT_TRUE(save.Execute(window.get()));
        EXPECT_EQ(proposed, QString::fromUtf16(name));
        EXPECT_EQ(save.FileName, Text(folder.path()) + u"/" + name);
    }
    EXPECT_EQ(window->findChildren<QFileDialog*>().size(), 2) << "one of each kind";
    EXPECT_FALSE(settings.Written()) << "nothing stored while the window is in use";
    window.reset();
    EXPECT_TRUE(settings.Written());
}

// A message shows a name's bytes that are not UTF-8 as U+FFFD.
TEST(Dialogs, MessagesShowByteNamesWithReplacementCharacters) {
    QString text;
    AnswerNextDialog<QMessageBox>([&](QMessageBox* box) {
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    ShowMessage(UnicodeString::FromFileName("/d/caf\xE9.pdf"));
    EXPECT_EQ(text, QString::fromUtf8("/d/caf\xEF\xBF\xBD.pdf"));
}

TEST(Dialogs, TheBusyCursorStaysUntilTheDefaultIsSet) {
    SetScreenCursor(crHourGlass);
    SetScreenCursor(crHourGlass);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    SetScreenCursor(crDefault);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(GetScreenCursor(), crDefault);
}

QStringList ButtonTexts(const QWidget* parent) {
    QStringList texts;
    for (const QAbstractButton* button : parent->findChildren<QAbstractButton*>())
        if (button->isVisible()) texts << button->text();
    return texts;
}

// Puts Qt's translations for a locale in place while it lives, the built-in
// English texts back after.
struct QtTranslationsScope {
    explicit QtTranslationsScope(const QLocale& locale) : Loaded(InstallQtTranslations(locale)) {}
    ~QtTranslationsScope() { InstallQtTranslations(QLocale::c()); }
    const bool Loaded;
};

// The save dialog and its overwrite question, read from their widgets: Qt's
// own texts are Japanese under a Japanese locale, the tool's are its own.
TEST(Dialogs, SaveDialogAndItsOverwriteQuestionSpeakTheLocalesLanguage) {
    const QtTranslationsScope japanese(QLocale(QLocale::Japanese, QLocale::Japan));
    ASSERT_TRUE(japanese.Loaded) << "Qt's translations (qt6-translations-l10n) are not installed";
    QTemporaryDir folder;
    QFile existing(folder.path() + "/a.pdf");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    QString title, filter, question;
    QStringList dialogButtons, questionButtons;
    AnswerNextDialog<QFileDialog>([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        filter = dialog->selectedNameFilter();
        dialogButtons = ButtonTexts(dialog->findChild<QDialogButtonBox*>());
        AnswerNextDialog<QMessageBox>([&, dialog](QMessageBox* box) {
            question = box->text();
            questionButtons = ButtonTexts(box);
            box->button(QMessageBox::No)->click();
            QTimer::singleShot(0, dialog, &QDialog::reject);
        });
        QMetaObject::invokeMethod(dialog, "accept");  // the proposed file exists: asks to replace it
    });
    TSaveDialog save;
    save.DefaultExt = u".pdf";
    save.Filter = u"PDFファイル(*.pdf)|*.pdf";
    save.InitialDir = Text(folder.path() + "/");
    save.FileName = u"a.pdf";
    EXPECT_FALSE(save.Execute(nullptr));

    EXPECT_EQ(title, "名前を付けて保存");
    EXPECT_EQ(filter, "PDFファイル(*.pdf)");
    EXPECT_TRUE(dialogButtons.contains("保存(&S)")) << dialogButtons.join('|').toStdString();
    EXPECT_TRUE(dialogButtons.contains("キャンセル")) << dialogButtons.join('|').toStdString();
    EXPECT_TRUE(question.startsWith("a.pdf は既に存在します。")) << question.toStdString();
    EXPECT_TRUE(questionButtons.contains("はい(&Y)")) << questionButtons.join('|').toStdString();
    EXPECT_TRUE(questionButtons.contains("いいえ(&N)")) << questionButtons.join('|').toStdString();
}

// A message box's buttons follow the locale; its text stays the tool's.
TEST(Dialogs, MessageBoxButtonsSpeakTheLocalesLanguage) {
    struct Case {
        const char* name;
        QLocale locale;
        const char* cancel;
    } cases[] = {
        {"Japanese", QLocale(QLocale::Japanese, QLocale::Japan), "キャンセル"},
        {"German", QLocale(QLocale::German, QLocale::Germany), "Abbrechen"},
        {"English", QLocale(QLocale::English, QLocale::UnitedStates), "Cancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QtTranslationsScope translations(c.locale);
        QString text;
        QStringList buttons;
        AnswerNextDialog<QMessageBox>([&](QMessageBox* box) {
            text = box->text();
            buttons = ButtonTexts(box);
            box->button(QMessageBox::Cancel)->click();
        });
        EXPECT_FALSE(ConfirmOkCancel(u"同じフォルダーに保存すると上書きになりますが続行しますか?"));
        EXPECT_EQ(text, "同じフォルダーに保存すると上書きになりますが続行しますか?");
        EXPECT_EQ(buttons, QStringList({"OK", c.cancel}));
    }
}

}  // namespace
