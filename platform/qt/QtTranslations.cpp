/*
 * Keeps at most one Qt base translator installed, held in a function-local static. Each call first
 * removes and frees the earlier one, then loads one for the locale from Qt's translations path.
 * The new translator is kept only when loading and installing both succeed; otherwise none is left
 * installed.
 */
#include "platform/qt/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {

std::unique_ptr<QTranslator>& InstalledTranslator() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

}  // namespace

bool InstallQtTranslations(const QLocale& locale) {
    std::unique_ptr<QTranslator>& installed = InstalledTranslator();
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    auto translator = std::make_unique<QTranslator>();
    // Tries the locale's languages in order (ja-JP, then ja), as qtbase_ja_JP.qm, qtbase_ja.qm and so on.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    if (!QCoreApplication::installTranslator(translator.get())) return false;
    // Ownership passes to the static only after installation, so a translator that failed is freed
    // on return.
    installed = std::move(translator);
    return true;
}
