/*
 * Loads Qt's catalogue for a locale and installs it only if the load succeeds.
 */
#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

QTranslator* InstallQtTranslations(QCoreApplication& Application, const QLocale& Locale) {
    auto* translator = new QTranslator(&Application);
    // qtbase_<locale>.qm holds the texts of the widgets, dialogs and buttons.
    if (!translator->load(Locale, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Being a child of Application, the unused translator would otherwise live until
        // Application is destroyed.
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}
