/*
 * Starts the main window with and without a picture argument and checks the state it comes up in:
 * caption, enabled buttons, sizes, the loaded pixels and the messages shown. The argument passes
 * through Start() to the document, and the outcome is read from the controls, from OpenDocument()
 * and from the recorded Messages. Other tests go on from a started window to resizing, a failed
 * load, closing, and the hook that sees key presses ahead of the widgets.
 */
#include "tests/gui/GuiFixture.h"

#include "graphics/PictureSaving.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QToolButton>

using Kind = TApplication::MessageKind;

TEST_F(GuiTest, StartsWithoutAPictureAndTheLayoutsStates) {
    TForm1& f = Start();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_EQ(f.windowTitle(), "Quilto v2.0");
    EXPECT_TRUE(f.SpeedButton1->isEnabled());
    EXPECT_FALSE(f.SpeedButton2->isEnabled());
    EXPECT_TRUE(f.SpeedButton3->isEnabled());
    EXPECT_FALSE(f.SpeedButton4->isEnabled());
    EXPECT_TRUE(f.UpDown2->isEnabled());
    EXPECT_TRUE(f.Label4->isEnabled());
    EXPECT_EQ(f.Label1->text(), "3");
    EXPECT_EQ(f.Label2->text(), "8");
    EXPECT_EQ(f.SpeedButton1->text(), QString::fromUtf8("打开"));
    EXPECT_EQ(f.CheckBox1->text(), QString::fromUtf8("拉伸窗口"));
    EXPECT_FALSE(f.Image1->HasPicture());
    EXPECT_EQ(f.Image1->size(), QSize(113, 105));
    QRect outer = TForm1Probe::OuterRect(f);
    // The frame's share is taken off, since Qt's minimum size leaves the frame out. With a frame
    // adding 2 by 30, the minimum would be 468 by 290.
    EXPECT_EQ(f.minimumSize(), QSize(470, 320) - (outer.size() - f.size())) << "the minimum is the outer one";
    EXPECT_TRUE(Messages.empty());
}

TEST_F(GuiTest, ResizingKeepsTheCheckBoxAtTheRightAndTheScrollBoxBelow) {
    TForm1& f = Start();
    f.show();
    // The second size is below the minimum, so the window may not take it; the checks use the size
    // it really has.
    for (QSize size : {QSize(1000, 700), QSize(300, 200)}) {
        f.resize(size);
        QSize actual = f.size();
        QSize outer = TForm1Probe::OuterRect(f).size();
        EXPECT_GE(outer.width(), 470);
        EXPECT_GE(outer.height(), 320);
        // QRect::right() is left + width - 1, hence the + 1. In a window 1000 wide the box ends at
        // 979.
        EXPECT_EQ(f.CheckBox1->geometry().right() + 1, actual.width() - 21);
        EXPECT_EQ(f.ScrollBox1->geometry(), QRect(0, 25, actual.width(), actual.height() - 25));
    }
}

TEST_F(GuiTest, AnUnsupportedArgumentShowsTheMessageBeforeTheWindow) {
    // The content is a BMP and only the name ends in .tif, so the refusal comes from the ending
    // and not from the data.
    std::string path = WriteBmp("photo.tif", 2, 2, std::vector<Rgb>(4, Rgb{1, 2, 3}));
    TForm1& f = Start(path);
    EXPECT_FALSE(f.isVisible());
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Kind, Kind::Simple);
    EXPECT_EQ(Messages[0].Text, QString::fromUtf8("不支持的文件格式！"));
    EXPECT_FALSE(f.Image1->HasPicture());
    EXPECT_FALSE(f.SpeedButton2->isEnabled());
    EXPECT_TRUE(f.OpenDocument().FileList().empty());
}

// Here the ending is accepted and the file is missing: no message, no picture and the plain
// caption, yet SpeedButton2 is enabled.
TEST_F(GuiTest, AMissingFileWithAnAcceptedEndingEnablesSaveOnly) {
    TForm1& f = Start(Path("gone.bmp"));
    EXPECT_TRUE(Messages.empty());
    EXPECT_TRUE(f.SpeedButton2->isEnabled());
    EXPECT_FALSE(f.Image1->HasPicture());
    EXPECT_EQ(f.windowTitle(), "Quilto v2.0");
}

TEST_F(GuiTest, ABmpArgumentIsLoadedIntoBothPictures) {
    std::vector<Rgb> pixels;
    pixels.reserve(15);
    // Red rises and green falls with the index, so swapped rows, columns or channels give a wrong
    // colour somewhere. The largest red is 140, which fits in a byte.
    for (int i = 0; i < 15; ++i)
        pixels.push_back(Rgb{static_cast<std::uint8_t>(i * 10), static_cast<std::uint8_t>(255 - i), 7});
    std::string path = WriteBmp("five.bmp", 5, 3, pixels);
    TForm1& f = Start(path);
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Quilto v2.0 - five.bmp  [5×3]"));
    EXPECT_EQ(f.Image1->size(), QSize(5, 3));
    const TBitmap& working = f.Image1->Bitmap();
    ASSERT_EQ(working.Width(), 5);
    ASSERT_EQ(working.Height(), 3);
    EXPECT_TRUE(working.SharesPixelsWithForTests(f.OpenDocument().SourceBitmap()));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // The expected pixels lie row by row from the top: x = 2, y = 1 is index 7, with red
            // 70 and green 248.
            Rgb p = PixelAt(working, x, y), want = pixels[static_cast<std::size_t>(y) * 5 + x];
            EXPECT_EQ(p.R, want.R);
            EXPECT_EQ(p.G, want.G);
            EXPECT_EQ(p.B, want.B);
        }
    EXPECT_TRUE(f.SpeedButton2->isEnabled());
    EXPECT_FALSE(f.SpeedButton4->isEnabled());
}

TEST_F(GuiTest, ADamagedBmpShowsItsErrorAndChangesNothing) {
    std::string good = WriteBmp("good.bmp", 2, 2, std::vector<Rgb>(4, Rgb{9, 9, 9}));
    std::string bad = Path("bad.bmp");
    std::filesystem::copy_file(good, bad);
    // The file header and the usual info header of a BMP take 14 + 40 = 54 bytes, so a cut at 40
    // ends inside the headers.
    std::filesystem::resize_file(bad, 40);
    TForm1& f = Start(good);
    ASSERT_EQ(f.OpenDocument().FileList().size(), 2u);
    QString title = f.windowTitle();
    // These two states are the opposite of what a successful load leaves, so finding them
    // unchanged shows that the failed load did not reset the controls.
    f.SpeedButton4->setEnabled(true); // as after a stroke
    f.UpDown2->setEnabled(false);

    // The list holds two files, so the step from good.bmp leads to the damaged one.
    QTest::keyClick(&f, Qt::Key_Left);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Kind, Kind::Error);
    EXPECT_FALSE(Messages[0].Text.isEmpty());
    EXPECT_EQ(f.windowTitle(), title);
    EXPECT_EQ(PixelAt(f.Image1->Bitmap(), 1, 1).G, 9);
    EXPECT_TRUE(f.SpeedButton4->isEnabled());
    EXPECT_FALSE(f.UpDown2->isEnabled());
}

TEST_F(GuiTest, TheExitButtonClosesTheWindow) {
    TForm1& f = Start();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.SpeedButton3->click();
    EXPECT_FALSE(f.isVisible());
}

TEST_F(GuiTest, TheHookSeesEachKeyPressOnceBeforeItIsDispatched) {
    TForm1& f = Start();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    std::vector<int> seen;
    // The hook only notes the key and leaves the event as it is, so the widgets still get it.
    App().SetMessageHook([&](QKeyEvent& Key) { seen.push_back(Key.key()); });
    QTest::keyClick(f.CheckBox1, Qt::Key_A); // ignored there, so it travels up to the window
    QTest::keyClick(f.ScrollBox1, Qt::Key_Down);
    QTest::keyClick(f.windowHandle(), Qt::Key_B); // as the window system delivers it, through the window
    // Exact equality also rules out doubles: a hook called once per receiver would note Key_A
    // again on its way from the check box to the window.
    EXPECT_EQ(seen, (std::vector<int>{Qt::Key_A, Qt::Key_Down, Qt::Key_B}));

    // While a dialog of its own loop runs (as the file dialogs and the error
    // box), no key reaches the hook, also not one typed into its popup.
    QDialog ownLoop;
    // This property is what tells the application that the dialog runs its own loop. The popup of
    // the combo box is a window of its own without the property, so it is tried as well.
    ownLoop.setProperty(TApplication::OwnLoopProperty, true);
    QComboBox types(&ownLoop);
    types.addItems({"JPEG", "BMP"});
    ownLoop.open();
    types.showPopup();
    ASSERT_TRUE(types.view()->isVisible());
    QTest::keyClick(types.view(), Qt::Key_Down);
    QTest::keyClick(&ownLoop, Qt::Key_Escape);
    EXPECT_EQ(seen.size(), 3u);
    // A modal box of the platform's own (the simple message box) lets them through.
    QDialog simple;
    // The property is not set here, so this key is the fourth one seen.
    simple.open();
    QTest::keyClick(&simple, Qt::Key_C);
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(GuiTest, TheCaptionShowsAnyNameAsItIs) {
    TBitmap picture(10, 10);
    // "%1" and "%2" are the place marks of QString::arg. A caption that filled in the size after
    // the name would replace them inside the name.
    SavePictureFile(picture, Path("%1%2.png"), SaveType::Png, 80);
    TForm1& f = Start(Path("%1%2.png"));
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Quilto v2.0 - %1%2.png  [10×10]"));
}
