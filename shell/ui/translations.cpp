/*
 * Makes pt_BR the default locale and installs Qt's base catalogue for it from Qt's translations
 * folder.
 */
#include "shell/ui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace siops {

bool installPortugueseTranslations(QCoreApplication& app) {
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    QLocale::setDefault(brazil);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // The translator is owned by app and is deleted at once if loading or installing fails.
    auto* translator = new QTranslator(&app);
    if (translator->load(brazil, QStringLiteral("qtbase"), QStringLiteral("_"), folder) &&
        app.installTranslator(translator))
        return true;
    delete translator;
    return false;
}

}  // namespace siops
