/*
 * Opens a real save dialog and a real message box under several locales and checks which texts
 * follow the language. Both calls block until their window closes, so OnNextModal has to be armed
 * before each; its timer fires inside the window's loop, reads the text and closes it. The texts
 * come back through captured locals, compared after the blocking call returns.
 */
#include "tests/gui/GuiFixture.h"

#include "app/QtTranslations.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

#include <functional>
#include <memory>

namespace {

// Runs read on the modal window that opens next, inside its own loop, then
// closes it; gives up after three seconds.
void OnNextModal(const std::function<void(QWidget*)>& Read) {
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    // Captures by value, since OnNextModal has returned when the timer fires. What Read itself
    // refers to must outlive the modal window.
    QObject::connect(timer, &QTimer::timeout, [timer, tries, Read] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && ++*tries < 300)
            return;
        // Stopped before Read and close, so it cannot fire again meanwhile. It is deleted later
        // because this code runs inside the timer's own signal.
        timer->deleteLater();
        timer->stop();
        if (!modal) {
            ADD_FAILURE() << "no modal window opened";
            return;
        }
        Read(modal);
        modal->close();
    });
    timer->start(10);
}

} // namespace

// The Qt dialogs and buttons follow the locale; the program's own texts stay.
class TranslationsTest : public GuiTest {};

TEST_F(TranslationsTest, TheSaveDialogAndTheMessageBoxSpeakTheLocalesLanguage) {
    struct Case {
        const char* Locale;
        const char* FileNameLabel; // of the real save dialog
        const char* OkButton;      // of the simple message box
        bool Translated;
    };
    const Case cases[] = {
        {"zh_CN", "文件名称(&N)：", "确定", true},
        {"de_DE", "Datei&name:", "OK", true},
        {"fr_FR", "&Nom de fichier :", "OK", true},
        {"C", "File &name:", "OK", false},
    };
    App().SetMessageSeam(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Locale);
        // Destroying the translator at the end of the pass also removes it from the application,
        // so the final "C" row sees plain English again.
        std::unique_ptr<QTranslator> translator(InstallQtTranslations(App(), QLocale(c.Locale)));
        EXPECT_EQ(translator != nullptr, c.Translated);

        QString label;
        OnNextModal([&label](QWidget* Modal) {
            if (auto* dialog = qobject_cast<QFileDialog*>(Modal))
                label = dialog->labelText(QFileDialog::FileName);
        });
        TSavePictureDialog save;
        save.Filter = "JPEG 图像文件 (*.jpg)|*.jpg";
        EXPECT_FALSE(save.Execute(nullptr));
        EXPECT_EQ(label, QString::fromUtf8(c.FileNameLabel));

        QString ok;
        OnNextModal([&ok](QWidget* Modal) {
            if (auto* box = qobject_cast<QMessageBox*>(Modal)) {
                ok = box->button(QMessageBox::Ok)->text();
                EXPECT_EQ(box->text(), QString::fromUtf8("不支持的文件格式！"));
            }
        });
        App().ShowMessage(QString::fromUtf8("不支持的文件格式！"));
        EXPECT_EQ(ok, QString::fromUtf8(c.OkButton));
    }
}
