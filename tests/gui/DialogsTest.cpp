#include "tests/gui/GuiFixture.h"

#include "graphics/PictureSaving.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <csignal>
#include <fstream>
#include <functional>
#include <memory>
#include <set>

namespace fs = std::filesystem;

// The real dialogs and message boxes, no seam: each test drives them with
// key presses from inside their own modal loop.
class RealDialogTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        App().SetMessageSeam(nullptr);
        std::vector<Rgb> pixels;
        pixels.reserve(24);
        for (int i = 0; i < 24; ++i)
            pixels.push_back(Rgb{static_cast<std::uint8_t>(i * 10), 100, static_cast<std::uint8_t>(255 - i)});
        photo = WriteBmp("photo.bmp", 6, 4, pixels);
    }

    // Runs act on the modal window that the next step opens, inside its own
    // loop; fails the test when none opens.
    static void OnModal(const std::function<void(QWidget*)>& act) {
        auto* timer = new QTimer;
        auto tries = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal && ++*tries < 300)
                return;
            timer->stop();
            timer->deleteLater();
            if (!modal) {
                ADD_FAILURE() << "no modal window opened";
                return;
            }
            act(modal);
            // A dialog that the test failed to close would hang the test.
            auto* watchdog = new QTimer(modal);
            watchdog->setSingleShot(true);
            QObject::connect(watchdog, &QTimer::timeout, modal, [modal] {
                if (modal->isVisible()) {
                    ADD_FAILURE() << "the modal window stayed open";
                    modal->close();
                }
            });
            watchdog->start(3000);
        });
        timer->start(10);
    }

    static QComboBox* Types(QWidget* dialog) { return dialog->findChild<QComboBox*>("fileTypeCombo"); }
    static QLineEdit* NameField(QWidget* dialog) { return dialog->findChild<QLineEdit*>("fileNameEdit"); }

    // As a person picks a type: with the keys on the type list, from the
    // type shown to the one wanted (1-based).
    static void PickType(QWidget* dialog, int index) {
        QComboBox* types = Types(dialog);
        ASSERT_NE(types, nullptr);
        while (types->currentIndex() + 1 < index)
            QTest::keyClick(types, Qt::Key_Down);
        while (types->currentIndex() + 1 > index)
            QTest::keyClick(types, Qt::Key_Up);
    }
    // Gives the keyboard focus to a control of an active dialog, as a click would.
    static void Focus(QWidget* control) {
        control->window()->activateWindow();
        (void)QTest::qWaitForWindowActive(control->window());
        control->setFocus();
    }
    // Types a name over what the name field holds and presses Enter.
    static void TypeNameAndAccept(QWidget* dialog, const QString& name) {
        QLineEdit* field = NameField(dialog);
        ASSERT_NE(field, nullptr);
        Focus(field);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, name);
        if (QCompleter* completer = field->completer())
            completer->popup()->hide();
        QTest::keyClick(field, Qt::Key_Return);
    }

    // Saves through the real dialog: picks the type, types the name, Enter.
    void SaveAs(const std::string& typed, int index) {
        OnModal([typed, index](QWidget* dialog) {
            PickType(dialog, index);
            TypeNameAndAccept(dialog, QString::fromStdString(typed));
        });
        form->SpeedButton2->click();
    }
    // Opens through the real dialog.
    void OpenAs(const std::string& typed) {
        OnModal([typed](QWidget* dialog) { TypeNameAndAccept(dialog, QString::fromStdString(typed)); });
        form->SpeedButton1->click();
    }

    // What the next message box showed, before Escape closed it.
    struct BoxSeen {
        bool shown = false;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title, text;
    };
    static std::shared_ptr<BoxSeen> CloseNextBoxWithEscape() {
        auto seen = std::make_shared<BoxSeen>();
        OnModal([seen](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            *seen = BoxSeen{true, box->icon(), box->windowTitle(), box->text()};
            QTest::keyClick(box, Qt::Key_Escape);
        });
        return seen;
    }

    std::string Expected(SaveType type) {
        fs::path reference = dir / "reference";
        SavePictureFile(form->Image1->Bitmap(), reference.string(), type, 80);
        std::string bytes = Slurp(reference);
        fs::remove(reference);
        return bytes;
    }

    std::string photo;
};

TEST_F(RealDialogTest, EachTypePickedInTheSaveDialogChoosesEncoderAndExtension) {
    TForm1& f = Start(photo);
    QTest::mousePress(f.Image1, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseMove(f.Image1, QPoint(3, 2));
    QTest::mouseRelease(f.Image1, Qt::LeftButton, {}, QPoint(3, 2));
    struct Case {
        int index;
        const char* typed;
        const char* written;
        SaveType type;
    };
    const Case cases[] = {
        {3, "as_png.jpg", "as_png.png", SaveType::Png},
        {1, "as_jpeg.png", "as_jpeg.jpg", SaveType::Jpeg},
        {4, "as_gif.bmp", "as_gif.gif", SaveType::Gif},
        {2, "as_bmp.gif", "as_bmp.bmp", SaveType::Bmp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SaveAs(Path(c.typed), c.index);
        ASSERT_TRUE(fs::exists(dir / c.written));
        EXPECT_EQ(Slurp(dir / c.written), Expected(c.type));
        EXPECT_FALSE(fs::exists(dir / c.typed));
    }
}

TEST_F(RealDialogTest, TheSaveDialogKeepsTheTypeAndFolderUsedLastAndACancelWritesNothing) {
    TForm1& f = Start(photo);
    fs::create_directory(dir / "out");
    SaveAs(Path("out/first.bmp"), 3);
    ASSERT_TRUE(fs::exists(dir / "out/first.png"));

    QString shownType, shownFolder, shownName;
    OnModal([&](QWidget* dialog) {
        shownType = Types(dialog)->currentText();
        shownFolder = qobject_cast<QFileDialog*>(dialog)->directory().absolutePath();
        shownName = NameField(dialog)->text();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    f.SpeedButton2->click();
    EXPECT_EQ(shownType, "PNG (*.png)");
    EXPECT_EQ(shownFolder, QString::fromStdString((dir / "out").string()));
    EXPECT_EQ(shownName, "m_photo");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 1)
        << "the cancel wrote nothing";
}

TEST_F(RealDialogTest, TheOpenDialogKeepsTheTypeAndOpensWhereTheLastFileWasSaved) {
    TForm1& f = Start(photo);
    fs::create_directory(dir / "saved");
    SaveAs(Path("saved/copy"), 3);
    ASSERT_TRUE(fs::exists(dir / "saved/copy.png"));

    QString openFolder;
    OnModal([&](QWidget* dialog) {
        openFolder = qobject_cast<QFileDialog*>(dialog)->directory().absolutePath();
        PickType(dialog, 5);
        TypeNameAndAccept(dialog, QString::fromStdString(photo));
    });
    f.SpeedButton1->click();
    EXPECT_EQ(openFolder, QString::fromStdString((dir / "saved").string()));
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Quilto v2.0 - photo.bmp  [6×4]"));

    QString shownType;
    OnModal([&](QWidget* dialog) {
        shownType = Types(dialog)->currentText();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    f.SpeedButton1->click();
    EXPECT_EQ(shownType, "GIF(*.GIF)");
}

TEST_F(RealDialogTest, TheOpenDialogPreviewsTheFileSelectedWhenItOpens) {
    TForm1& f = Start();
    OpenAs(photo);
    ASSERT_EQ(f.windowTitle(), QString::fromUtf8("Quilto v2.0 - photo.bmp  [6×4]"));
    bool previewed = false;
    OnModal([&](QWidget* dialog) {
        auto* preview = dialog->findChild<QLabel*>("PicturePreview");
        previewed = preview && !preview->pixmap().isNull();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    f.SpeedButton1->click();
    EXPECT_TRUE(previewed);
}

// Keys typed into any window of a file dialog, its popups included, belong
// to the dialog: the folder keys behind it stay still.
TEST_F(RealDialogTest, KeysInTheDialogsPopupsNeverReachTheFolderKeys) {
    WriteBmp("second.bmp", 3, 3, std::vector<Rgb>(9, Rgb{1, 2, 3}));
    fs::create_directory(dir / "sub1");
    fs::create_directory(dir / "sub2");
    TForm1& f = Start(photo);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    ASSERT_EQ(f.OpenDocument().FileList().size(), 2u);
    const int index = f.OpenDocument().FileIndex();
    bool completerShown = false, listShown = false;
    OnModal([&](QWidget* dialog) {
        QLineEdit* field = NameField(dialog);
        Focus(field);
        // The folder's names are read in the background: typed slowly, as a
        // person does, the completer has them when the next letter comes.
        QWidget* popup = field->completer()->popup();
        QTest::keyClicks(field, QString::fromStdString(dir.string() + "/su"));
        for (int i = 0; i < 50 && !popup->isVisible(); ++i) {
            QTest::qWait(50);
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClick(field, Qt::Key_U);
        }
        completerShown = popup->isVisible();
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Escape);

        QComboBox* types = Types(dialog);
        types->showPopup();
        QWidget* list = types->view();
        listShown = list->isVisible();
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Escape);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    f.SpeedButton2->click();
    EXPECT_TRUE(completerShown);
    EXPECT_TRUE(listShown);
    EXPECT_EQ(f.OpenDocument().FileIndex(), index) << "a key in a popup stepped the folder";
    EXPECT_TRUE(f.isVisible()) << "Escape in a popup closed the window";
}

TEST_F(RealDialogTest, ADamagedFileShowsTheErrorBoxAndEscapeThereLeavesTheWindowOpen) {
    std::ofstream(Path("broken.png"), std::ios::binary) << "not a png";
    TForm1& f = Start(photo);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    ASSERT_EQ(f.OpenDocument().FileList().size(), 2u);
    const std::shared_ptr<BoxSeen> seen = CloseNextBoxWithEscape();
    QTest::keyClick(&f, Qt::Key_Left); // from one entry of two to the other, broken.png
    ASSERT_TRUE(seen->shown);
    EXPECT_EQ(seen->icon, QMessageBox::Critical);
    EXPECT_EQ(seen->title, "Quilto v2.0");
    EXPECT_FALSE(seen->text.isEmpty());
    EXPECT_TRUE(seen->text.endsWith('.')) << seen->text.toStdString();
    EXPECT_TRUE(f.isVisible()) << "Escape in the error box closed the window";
}

// A signal to end (SIGTERM) while the Save dialog is open: the dialog is
// cancelled, nothing is saved, and the window closes as Exit closes it.
TEST_F(RealDialogTest, ASignalToEndCancelsAnOpenDialogAndClosesTheWindow) {
    TForm1& f = Start(photo);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.UpDown1->SetPosition(6);
    bool raised = false;
    OnModal([&raised](QWidget*) {
        raised = true;
        ::raise(SIGTERM);
    });
    f.SpeedButton2->click();
    EXPECT_TRUE(raised);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(f.isVisible());
    EXPECT_NE(Slurp(Path("quilto.ini")).find("Brush=6\n"), std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2) << "photo.bmp, quilto.ini";
}

TEST_F(RealDialogTest, TheSimpleMessageBoxShowsTheTextAndItsKeysReachTheFolderKeys) {
    TForm1& f = Start(photo);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const std::shared_ptr<BoxSeen> seen = CloseNextBoxWithEscape();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(Path("photo.tif")))});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f, &enter);
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f, &drop);
    ASSERT_TRUE(seen->shown);
    EXPECT_EQ(seen->icon, QMessageBox::NoIcon);
    EXPECT_EQ(seen->title, "Quilto v2.0");
    EXPECT_EQ(seen->text, QString::fromUtf8("不支持的文件格式！"));
    EXPECT_FALSE(f.isVisible()) << "Escape in the simple box closes the window behind it too";
}

TEST_F(RealDialogTest, CtrlVWithNoPictureOnTheClipboardShowsTheSimpleBox) {
    TForm1& f = Start(photo);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QGuiApplication::clipboard()->setText("words, no picture");
    const std::shared_ptr<BoxSeen> seen = CloseNextBoxWithEscape();
    QTest::keyClick(f.windowHandle(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(seen->shown);
    EXPECT_EQ(seen->icon, QMessageBox::NoIcon);
    EXPECT_EQ(seen->title, "Quilto v2.0");
    EXPECT_EQ(seen->text, QString::fromUtf8("剪贴板中没有图片！"));
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Quilto v2.0 - photo.bmp  [6×4]"));
    EXPECT_FALSE(f.isVisible()) << "Escape in the simple box closes the window behind it too";
}

// In the file dialogs Ctrl+C and Ctrl+V copy and paste the name typed, and
// the picture behind stays as it is.
TEST_F(RealDialogTest, CtrlCAndCtrlVInTheSaveDialogWorkOnTheName) {
    TForm1& f = Start(photo);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QString typed;
    OnModal([&](QWidget* dialog) {
        QLineEdit* field = NameField(dialog);
        Focus(field);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, "abc");
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        typed = field->text();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    f.SpeedButton2->click();
    EXPECT_EQ(typed, "abcabc");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "abc");
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Quilto v2.0 - photo.bmp  [6×4]"));
    EXPECT_TRUE(messages.empty());
}

// Names as an old archive unpacks them: GBK bytes, not UTF-8. The dialog
// shows each such byte as U+FFFD, so both suggestions look alike; accepted
// as shown, each keeps its picture's own bytes, and only a name the user
// edited is taken as the text typed.
TEST_F(RealDialogTest, SuggestionsOfNamesThatAreNotUtf8KeepThePicturesBytes) {
    const std::string names[] = {"\xC4\xE3\xBA\xC3", "\xCA\xC0\xBD\xE7"}; // 你好 and 世界 in GBK
    WriteBmp(names[0] + ".bmp", 3, 2, VariedPixels(3, 2));
    WriteBmp(names[1] + ".bmp", 2, 3, VariedPixels(2, 3));
    TForm1& f = Start();
    OpenAs(photo); // from now on the dialogs open in the pictures' folder
    const QString replacement(4, QChar(0xFFFD));
    std::vector<QString> shown;
    for (const std::string& name : names) {
        SCOPED_TRACE(&name == names ? "the first picture" : "the second picture");
        // The folder keys step to the picture under its own bytes.
        for (std::size_t step = 0; step < 3 && f.OpenDocument().PictureName() != name + ".bmp"; ++step)
            QTest::keyClick(&f, Qt::Key_Right);
        ASSERT_EQ(f.OpenDocument().PictureName(), name + ".bmp");
        OnModal([&shown](QWidget* dialog) {
            shown.push_back(NameField(dialog)->text());
            Focus(NameField(dialog));
            QTest::keyClick(NameField(dialog), Qt::Key_Return);
        });
        f.SpeedButton2->click();
        ASSERT_TRUE(fs::exists(dir / ("m_" + name + ".jpg")));
        EXPECT_EQ(Slurp(dir / ("m_" + name + ".jpg")), Expected(SaveType::Jpeg));
    }
    EXPECT_EQ(shown, (std::vector<QString>{"m_" + replacement, "m_" + replacement}));

    OnModal([](QWidget* dialog) {
        QLineEdit* field = NameField(dialog);
        Focus(field);
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClicks(field, "x");
        if (QCompleter* completer = field->completer())
            completer->popup()->hide();
        QTest::keyClick(field, Qt::Key_Return);
    });
    f.SpeedButton2->click();
    EXPECT_TRUE(fs::exists(dir / ("m_" + replacement + "x.jpg").toStdString())) << "an edited name is its text";
    std::set<std::string> written;
    for (const auto& entry : fs::directory_iterator(dir))
        written.insert(entry.path().filename().string());
    EXPECT_EQ(written,
              (std::set<std::string>{"photo.bmp", names[0] + ".bmp", names[1] + ".bmp", "m_" + names[0] + ".jpg",
                                     "m_" + names[1] + ".jpg", ("m_" + replacement + "x.jpg").toStdString()}));
    EXPECT_TRUE(messages.empty());
}
