#include "app/QtTranslations.h"

#include "files/SignalCleanup.h"
#include "mainwindow/Unit1.h"
#include "mainwindow/shell/ApplicationId.h"
#include "widgets/TApplication.h"

#include <QFont>

#include <csignal>

int main(int argc, char** argv) {
    // SIGTERM and SIGHUP close the window (TForm1); SIGINT still ends the
    // program at once, but leaves no temporary file of a save behind.
    SignalCleanup::Install({SIGINT});
    TApplication application(argc, argv);
    application.Title = "Quilto v2.0";
    // Names the desktop entry, so that the desktop pairs the window with it.
    application.setDesktopFileName(ApplicationId);
    InstallQtTranslations(application, QLocale::system());
    QFont font = application.font();
    font.setPixelSize(11);
    application.setFont(font);
    TForm1 form1(application);
    form1.show();
    return application.exec();
}
