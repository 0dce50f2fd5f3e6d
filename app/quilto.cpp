#include "app/QtTranslations.h"

#include "mainwindow/Unit1.h"
#include "mainwindow/shell/ApplicationId.h"
#include "widgets/TApplication.h"

#include <QFont>

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    application.Title = "Quilto v2.0";
    // Names the desktop entry, so that the desktop pairs the window with it.
    application.setDesktopFileName(ApplicationId);
    InstallQtTranslations(application, QLocale::system());
    QFont font = application.font();
    font.setPixelSize(11);
    application.setFont(font);
    TForm1 Form1(application);
    Form1.show();
    return application.exec();
}
