#include "tests/graphics/ModernFixtures.h"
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
        Photo = WriteBmp("photo.bmp", 6, 4, pixels);
    }

    // Runs act on the modal window that the next step opens, inside its own
    // loop; fails the test when none opens.
    static void OnModal(const std::function<void(QWidget*)>& Act) {
        auto* timer = new QTimer;
        auto tries = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, [timer, tries, Act] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal && ++*tries < 300)
                return;
            timer->stop();
            timer->deleteLater();
            if (!modal) {
                ADD_FAILURE() << "no modal window opened";
                return;
            }
            Act(modal);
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

    static QComboBox* Types(QWidget* Dialog) { return Dialog->findChild<QComboBox*>("fileTypeCombo"); }
    static QLineEdit* NameField(QWidget* Dialog) { return Dialog->findChild<QLineEdit*>("fileNameEdit"); }

    // As a person picks a type: with the keys on the type list, from the
    // type shown to the one wanted (1-based).
    static void PickType(QWidget* Dialog, int Index) {
        QComboBox* types = Types(Dialog);
        ASSERT_NE(types, nullptr);
        while (types->currentIndex() + 1 < Index)
            QTest::keyClick(types, Qt::Key_Down);
        while (types->currentIndex() + 1 > Index)
            QTest::keyClick(types, Qt::Key_Up);
    }
    // Gives the keyboard focus to a control of an active dialog, as a click would.
    static void Focus(QWidget* Control) {
        Control->window()->activateWindow();
        (void)QTest::qWaitForWindowActive(Control->window());
        Control->setFocus();
    }
    // Types a name over what the name field holds and presses Enter.
    static void TypeNameAndAccept(QWidget* Dialog, const QString& Name) {
        QLineEdit* field = NameField(Dialog);
        ASSERT_NE(field, nullptr);
        Focus(field);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, Name);
        if (QCompleter* completer = field->completer())
            completer->popup()->hide();
        QTest::keyClick(field, Qt::Key_Return);
    }

    // Saves through the real dialog: picks the type, types the name, Enter.
    void SaveAs(const std::string& Typed, int Index) {
        OnModal([Typed, Index](QWidget* Dialog) {
            PickType(Dialog, Index);
            TypeNameAndAccept(Dialog, QString::fromStdString(Typed));
        });
        Form->SpeedButton2->click();
        TForm1Probe::FinishWork(*Form);
    }
    // Opens through the real dialog.
    void OpenAs(const std::string& Typed) {
        OnModal([Typed](QWidget* Dialog) { TypeNameAndAccept(Dialog, QString::fromStdString(Typed)); });
        Form->SpeedButton1->click();
    }

    // What the next message box showed, before Escape closed it.
    struct BoxSeen {
        bool Shown = false;
        QMessageBox::Icon Icon = QMessageBox::NoIcon;
        QString Title, Text;
        int Width = 0;
    };
    static std::shared_ptr<BoxSeen> CloseNextBoxWithEscape() {
        auto seen = std::make_shared<BoxSeen>();
        OnModal([seen](QWidget* Modal) {
            auto* box = qobject_cast<QMessageBox*>(Modal);
            ASSERT_NE(box, nullptr);
            *seen = BoxSeen{true, box->icon(), box->windowTitle(), box->text(), box->width()};
            QTest::keyClick(box, Qt::Key_Escape);
        });
        return seen;
    }

    std::string Expected(SaveType Type) {
        fs::path reference = Dir / "reference";
        SavePictureFile(Form->Image1->Bitmap(), reference.string(), Type, 80);
        std::string bytes = Slurp(reference);
        fs::remove(reference);
        return bytes;
    }

    std::string Photo;
};

TEST_F(RealDialogTest, EachTypePickedInTheSaveDialogChoosesEncoderAndExtension) {
    TForm1& f = Start(Photo);
    QTest::mousePress(f.Image1, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseMove(f.Image1, QPoint(3, 2));
    QTest::mouseRelease(f.Image1, Qt::LeftButton, {}, QPoint(3, 2));
    struct Case {
        int Index;
        const char* Typed;
        const char* Written;
        SaveType Type;
    };
    const Case cases[] = {
        {3, "as_png.jpg", "as_png.png", SaveType::Png},
        {1, "as_jpeg.png", "as_jpeg.jpg", SaveType::Jpeg},
        {4, "as_gif.bmp", "as_gif.gif", SaveType::Gif},
        {2, "as_bmp.gif", "as_bmp.bmp", SaveType::Bmp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        SaveAs(Path(c.Typed), c.Index);
        ASSERT_TRUE(fs::exists(Dir / c.Written));
        EXPECT_EQ(Slurp(Dir / c.Written), Expected(c.Type));
        EXPECT_FALSE(fs::exists(Dir / c.Typed));
    }
}

TEST_F(RealDialogTest, TheSaveDialogKeepsTheTypeAndFolderUsedLastAndACancelWritesNothing) {
    TForm1& f = Start(Photo);
    fs::create_directory(Dir / "out");
    SaveAs(Path("out/first.bmp"), 3);
    ASSERT_TRUE(fs::exists(Dir / "out/first.png"));

    QString shownType, shownFolder, shownName;
    OnModal([&](QWidget* Dialog) {
        shownType = Types(Dialog)->currentText();
        shownFolder = qobject_cast<QFileDialog*>(Dialog)->directory().absolutePath();
        shownName = NameField(Dialog)->text();
        QTest::keyClick(Dialog, Qt::Key_Escape);
    });
    f.SpeedButton2->click();
    EXPECT_EQ(shownType, "PNG (*.png)");
    EXPECT_EQ(shownFolder, QString::fromStdString((Dir / "out").string()));
    EXPECT_EQ(shownName, "m_photo");
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir / "out"), fs::directory_iterator()), 1)
        << "the cancel wrote nothing";
}

TEST_F(RealDialogTest, TheOpenDialogKeepsTheTypeAndOpensWhereTheLastFileWasSaved) {
    TForm1& f = Start(Photo);
    fs::create_directory(Dir / "saved");
    SaveAs(Path("saved/copy"), 3);
    ASSERT_TRUE(fs::exists(Dir / "saved/copy.png"));

    QString openFolder;
    OnModal([&](QWidget* Dialog) {
        openFolder = qobject_cast<QFileDialog*>(Dialog)->directory().absolutePath();
        PickType(Dialog, 5);
        TypeNameAndAccept(Dialog, QString::fromStdString(Photo));
    });
    f.SpeedButton1->click();
    EXPECT_EQ(openFolder, QString::fromStdString((Dir / "saved").string()));
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Quilto v2.0 - photo.bmp  [6×4]"));

    QString shownType;
    OnModal([&](QWidget* Dialog) {
        shownType = Types(Dialog)->currentText();
        QTest::keyClick(Dialog, Qt::Key_Escape);
    });
    f.SpeedButton1->click();
    EXPECT_EQ(shownType, "GIF(*.GIF)");
}

TEST_F(RealDialogTest, TheOpenDialogPreviewsTheFileSelectedWhenItOpens) {
    TForm1& f = Start();
    OpenAs(Photo);
    ASSERT_EQ(f.windowTitle(), QString::fromUtf8("Quilto v2.0 - photo.bmp  [6×4]"));
    bool previewed = false;
    int seeThrough = -1;
    OnModal([&](QWidget* Dialog) {
        auto* preview = Dialog->findChild<QLabel*>("PicturePreview");
        previewed = preview && !preview->pixmap().isNull();
        if (previewed) {
            // The fourth byte of each pixel, which Qt takes for alpha where
            // the screen has one (a decoder leaves 0 there).
            const QImage shown = preview->pixmap().toImage();
            seeThrough = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    seeThrough += shown.constScanLine(y)[4 * x + 3] != 0xFF;
        }
        QTest::keyClick(Dialog, Qt::Key_Escape);
    });
    f.SpeedButton1->click();
    EXPECT_TRUE(previewed);
    EXPECT_EQ(seeThrough, 0);
}

// The first time in a run the dialogs open in the folder of the picture
// shown, never where Qt's own memory of an earlier dialog (kept across runs
// in QtProject.conf) would put them; after a confirmed run, in that folder.
TEST_F(RealDialogTest, TheDialogsOpenFirstInThePicturesFolderThenWhereTheLastOneEnded) {
    fs::create_directory(Dir / "elsewhere");
    fs::create_directory(Dir / "pictures");
    fs::create_directory(Dir / "saved");
    WriteBmp("elsewhere/x.bmp", 2, 2, VariedPixels(2, 2));
    {
        QFileDialog earlier;
        earlier.setOption(QFileDialog::DontUseNativeDialog);
        earlier.setDirectory(QString::fromStdString(Path("elsewhere")));
        OnModal([](QWidget* Dialog) { TypeNameAndAccept(Dialog, "x.bmp"); });
        ASSERT_EQ(earlier.exec(), QDialog::Accepted);
    }
    ASSERT_EQ(QFileDialog().directory().absolutePath(), QString::fromStdString(Path("elsewhere")))
        << "Qt remembers the folder of its last dialog";
    TForm1& f = Start(WriteBmp("pictures/photo.bmp", 6, 4, VariedPixels(6, 4)));
    auto folderOfNext = [](QString& Folder) {
        OnModal([&Folder](QWidget* Dialog) {
            Folder = qobject_cast<QFileDialog*>(Dialog)->directory().absolutePath();
            QTest::keyClick(Dialog, Qt::Key_Escape);
        });
    };
    QString saveFolder, openFolder;
    folderOfNext(saveFolder);
    f.SpeedButton2->click();
    folderOfNext(openFolder);
    f.SpeedButton1->click();
    EXPECT_EQ(saveFolder, QString::fromStdString(Path("pictures")));
    EXPECT_EQ(openFolder, QString::fromStdString(Path("pictures")));
    SaveAs(Path("saved/m_photo.bmp"), 2);
    ASSERT_TRUE(fs::exists(Dir / "saved" / "m_photo.bmp"));
    folderOfNext(openFolder);
    f.SpeedButton1->click();
    EXPECT_EQ(openFolder, QString::fromStdString(Path("saved")));
}

// Keys typed into any window of a file dialog, its popups included, belong
// to the dialog: the folder keys behind it stay still.
TEST_F(RealDialogTest, KeysInTheDialogsPopupsNeverReachTheFolderKeys) {
    WriteBmp("second.bmp", 3, 3, std::vector<Rgb>(9, Rgb{1, 2, 3}));
    fs::create_directory(Dir / "sub1");
    fs::create_directory(Dir / "sub2");
    TForm1& f = Start(Photo);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    ASSERT_EQ(f.OpenDocument().FileList().size(), 2u);
    const int index = f.OpenDocument().FileIndex();
    bool completerShown = false, listShown = false;
    OnModal([&](QWidget* Dialog) {
        QLineEdit* field = NameField(Dialog);
        Focus(field);
        // The folder's names are read in the background: typed slowly, as a
        // person does, the completer has them when the next letter comes.
        QWidget* popup = field->completer()->popup();
        QTest::keyClicks(field, QString::fromStdString(Dir.string() + "/su"));
        for (int i = 0; i < 50 && !popup->isVisible(); ++i) {
            QTest::qWait(50);
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClick(field, Qt::Key_U);
        }
        completerShown = popup->isVisible();
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Escape);

        QComboBox* types = Types(Dialog);
        types->showPopup();
        QWidget* list = types->view();
        listShown = list->isVisible();
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Escape);
        QTest::keyClick(Dialog, Qt::Key_Escape);
    });
    f.SpeedButton2->click();
    EXPECT_TRUE(completerShown);
    EXPECT_TRUE(listShown);
    EXPECT_EQ(f.OpenDocument().FileIndex(), index) << "a key in a popup stepped the folder";
    EXPECT_TRUE(f.isVisible()) << "Escape in a popup closed the window";
}

TEST_F(RealDialogTest, ADamagedFileShowsTheErrorBoxAndEscapeThereLeavesTheWindowOpen) {
    std::ofstream(Path("broken.png"), std::ios::binary) << "not a png";
    TForm1& f = Start(Photo);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    ASSERT_EQ(f.OpenDocument().FileList().size(), 2u);
    const std::shared_ptr<BoxSeen> seen = CloseNextBoxWithEscape();
    QTest::keyClick(&f, Qt::Key_Left); // from one entry of two to the other, broken.png
    ASSERT_TRUE(seen->Shown);
    EXPECT_EQ(seen->Icon, QMessageBox::Critical);
    EXPECT_EQ(seen->Title, "Quilto v2.0");
    EXPECT_FALSE(seen->Text.isEmpty());
    EXPECT_TRUE(seen->Text.endsWith('.')) << seen->Text.toStdString();
    EXPECT_TRUE(f.isVisible()) << "Escape in the error box closed the window";
}

// A signal to end (SIGTERM) while the Save dialog is open: the dialog is
// cancelled, nothing is saved, and the window closes as Exit closes it.
TEST_F(RealDialogTest, ASignalToEndCancelsAnOpenDialogAndClosesTheWindow) {
    TForm1& f = Start(Photo);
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
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 2) << "photo.bmp, quilto.ini";
}

TEST_F(RealDialogTest, TheSimpleMessageBoxShowsTheTextAndItsKeysReachTheFolderKeys) {
    TForm1& f = Start(Photo);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const std::shared_ptr<BoxSeen> seen = CloseNextBoxWithEscape();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(Path("photo.tif")))});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f, &enter);
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f, &drop);
    ASSERT_TRUE(seen->Shown);
    EXPECT_EQ(seen->Icon, QMessageBox::NoIcon);
    EXPECT_EQ(seen->Title, "Quilto v2.0");
    EXPECT_EQ(seen->Text, QString::fromUtf8("不支持的文件格式！"));
    EXPECT_FALSE(f.isVisible()) << "Escape in the simple box closes the window behind it too";
}

TEST_F(RealDialogTest, CtrlVWithNoPictureOnTheClipboardShowsTheSimpleBox) {
    TForm1& f = Start(Photo);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QGuiApplication::clipboard()->setText("words, no picture");
    const std::shared_ptr<BoxSeen> seen = CloseNextBoxWithEscape();
    QTest::keyClick(f.windowHandle(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(seen->Shown);
    EXPECT_EQ(seen->Icon, QMessageBox::NoIcon);
    EXPECT_EQ(seen->Title, "Quilto v2.0");
    EXPECT_EQ(seen->Text, QString::fromUtf8("剪贴板中没有图片！"));
    // Wide enough for a window manager to show the whole title beside its
    // buttons.
    EXPECT_GE(seen->Width, QFontMetrics(QApplication::font()).horizontalAdvance("Quilto v2.0") + 120);
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Quilto v2.0 - photo.bmp  [6×4]"));
    EXPECT_FALSE(f.isVisible()) << "Escape in the simple box closes the window behind it too";
}

// In the file dialogs Ctrl+C and Ctrl+V copy and paste the name typed, and
// the picture behind stays as it is.
TEST_F(RealDialogTest, CtrlCAndCtrlVInTheSaveDialogWorkOnTheName) {
    TForm1& f = Start(Photo);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QString typed;
    OnModal([&](QWidget* Dialog) {
        QLineEdit* field = NameField(Dialog);
        Focus(field);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, "abc");
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        typed = field->text();
        QTest::keyClick(Dialog, Qt::Key_Escape);
    });
    f.SpeedButton2->click();
    EXPECT_EQ(typed, "abcabc");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "abc");
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Quilto v2.0 - photo.bmp  [6×4]"));
    EXPECT_TRUE(Messages.empty());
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
    OpenAs(Photo); // from now on the dialogs open in the pictures' folder
    const QString replacement(4, QChar(0xFFFD));
    std::vector<QString> shown;
    for (const std::string& name : names) {
        SCOPED_TRACE(&name == names ? "the first picture" : "the second picture");
        // The folder keys step to the picture under its own bytes.
        for (std::size_t step = 0; step < 3 && f.OpenDocument().PictureName() != name + ".bmp"; ++step)
            QTest::keyClick(&f, Qt::Key_Right);
        ASSERT_EQ(f.OpenDocument().PictureName(), name + ".bmp");
        OnModal([&shown](QWidget* Dialog) {
            shown.push_back(NameField(Dialog)->text());
            Focus(NameField(Dialog));
            QTest::keyClick(NameField(Dialog), Qt::Key_Return);
        });
        f.SpeedButton2->click();
        TForm1Probe::FinishWork(f);
        ASSERT_TRUE(fs::exists(Dir / ("m_" + name + ".jpg")));
        EXPECT_EQ(Slurp(Dir / ("m_" + name + ".jpg")), Expected(SaveType::Jpeg));
    }
    EXPECT_EQ(shown, (std::vector<QString>{"m_" + replacement, "m_" + replacement}));

    OnModal([](QWidget* Dialog) {
        QLineEdit* field = NameField(Dialog);
        Focus(field);
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClicks(field, "x");
        if (QCompleter* completer = field->completer())
            completer->popup()->hide();
        QTest::keyClick(field, Qt::Key_Return);
    });
    f.SpeedButton2->click();
    TForm1Probe::FinishWork(f);
    EXPECT_TRUE(fs::exists(Dir / ("m_" + replacement + "x.jpg").toStdString())) << "an edited name is its text";
    std::set<std::string> written;
    for (const auto& entry : fs::directory_iterator(Dir))
        written.insert(entry.path().filename().string());
    EXPECT_EQ(written,
              (std::set<std::string>{"photo.bmp", names[0] + ".bmp", names[1] + ".bmp", "m_" + names[0] + ".jpg",
                                     "m_" + names[1] + ".jpg", ("m_" + replacement + "x.jpg").toStdString()}));
    EXPECT_TRUE(Messages.empty());
}

// The Open dialog lists WebP, AVIF and HEIF after the five entries, which
// keep their indexes; each opens its files, and the dialog previews them.
TEST_F(RealDialogTest, TheOpenDialogListsWebpAvifAndHeifAfterTheFiveEntriesThatKeepTheirIndexes) {
    const Bytes webp = MakeWebp({5, 3, Bytes(std::size_t{5} * 3 * 4, 0x80), true, false});
    std::ofstream(Path("a.webp"), std::ios::binary)
        .write(reinterpret_cast<const char*>(webp.data()), static_cast<std::streamsize>(webp.size()));
    TForm1& f = Start(Photo);
    QStringList entries;
    OnModal([&](QWidget* Dialog) {
        for (int i = 0; i < Types(Dialog)->count(); ++i)
            entries << Types(Dialog)->itemText(i);
        PickType(Dialog, 6);
        TypeNameAndAccept(Dialog, QString::fromStdString(Path("a.webp")));
    });
    f.SpeedButton1->click();
    EXPECT_EQ(entries, (QStringList{QString::fromUtf8("所有图片文件"), QString::fromUtf8("位图文件(*.bmp)"),
                                    "JPEG(*.JPG;*.JPEG)", "PNG(*.PNG)", "GIF(*.GIF)", "WebP (*.webp)", "AVIF (*.avif)",
                                    "HEIF (*.heic;*.heif)"}));
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Quilto v2.0 - a.webp  [5×3]"));

    QString shownType;
    bool previewed = false;
    OnModal([&](QWidget* Dialog) {
        shownType = Types(Dialog)->currentText();
        auto* preview = Dialog->findChild<QLabel*>("PicturePreview");
        previewed = preview && !preview->pixmap().isNull();
        PickType(Dialog, 1);
        QTest::keyClick(Dialog, Qt::Key_Escape);
    });
    f.SpeedButton1->click();
    EXPECT_EQ(shownType, "WebP (*.webp)");
    EXPECT_TRUE(previewed) << "the WebP file is previewed";
}
