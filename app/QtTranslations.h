#pragma once

#include <QLocale>

class QCoreApplication;
class QTranslator;

// Installs Qt's own translations (Debian's qt6-translations-l10n) for locale
// into application, so that the file dialogs and the standard buttons of the
// message boxes speak the user's language; the program's own texts are not
// translated. Returns the installed translator, owned by application (deleting
// it uninstalls it), or null when Qt has no translation for locale: then Qt's
// English texts stay.
QTranslator* InstallQtTranslations(QCoreApplication& Application, const QLocale& Locale);
