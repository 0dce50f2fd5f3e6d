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
void OnNextModal(const std::function<void(QWidget*)>& read) {
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, read] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && ++*tries < 300)
            return;
        timer->deleteLater();
        timer->stop();
        if (!modal) {
            ADD_FAILURE() << "no modal window opened";
            return;
        }
        read(modal);
        modal->close();
    });
    timer->start(10);
}

} // namespace

// The Qt dialogs and buttons follow the locale; the program's own texts stay.
class TranslationsTest : public GuiTest {};

TEST_F(TranslationsTest, TheSaveDialogAndTheMessageBoxSpeakTheLocalesLanguage) {
    struct Case {
        const char* locale;
        const char* fileNameLabel; // of the real save dialog
        const char* okButton;      // of the simple message box
        bool translated;
    };
    const Case cases[] = {
        {"zh_CN", "文件名称(&N)：", "确定", true},
        {"de_DE", "Datei&name:", "OK", true},
        {"fr_FR", "&Nom de fichier :", "OK", true},
        {"C", "File &name:", "OK", false},
    };
    App().SetMessageSeam(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        std::unique_ptr<QTranslator> translator(InstallQtTranslations(App(), QLocale(c.locale)));
        EXPECT_EQ(translator != nullptr, c.translated);

        QString label;
        OnNextModal([&label](QWidget* modal) {
            if (auto* dialog = qobject_cast<QFileDialog*>(modal))
                label = dialog->labelText(QFileDialog::FileName);
        });
        TSavePictureDialog save;
        save.Filter = "JPEG 图像文件 (*.jpg)|*.jpg";
        EXPECT_FALSE(save.Execute(nullptr));
        EXPECT_EQ(label, QString::fromUtf8(c.fileNameLabel));

        QString ok;
        OnNextModal([&ok](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                ok = box->button(QMessageBox::Ok)->text();
                EXPECT_EQ(box->text(), QString::fromUtf8("不支持的文件格式！"));
            }
        });
        App().ShowMessage(QString::fromUtf8("不支持的文件格式！"));
        EXPECT_EQ(ok, QString::fromUtf8(c.okButton));
    }
}
