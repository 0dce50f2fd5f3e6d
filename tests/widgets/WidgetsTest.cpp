/*
 * Checks the file dialog text helpers and two widgets, and supplies the main that runs the tests.
 * The text tests are plain calls comparing strings, while the widget tests drive real widgets with
 * clicks and mouse events and read the emitted signals through QSignalSpy. Each test builds its
 * own objects, so nothing carries over between them. The application object made in main has to
 * exist before a test constructs a widget.
 */
#include "widgets/FileNameText.h"
#include "widgets/PictureDialogs.h"
#include "widgets/TApplication.h"
#include "widgets/TImage.h"
#include "widgets/TUpDown.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>

TEST(PictureDialogs, FiltersBecomeNameFiltersMatchingEitherCase) {
    QStringList filters = ConvertFilter("All|*.jpg;*.jpeg|BMP (*.bmp)|*.bmp");
    ASSERT_EQ(filters.size(), 2);
    // The text before each bar is kept whole and the patterns follow in parentheses, which is why
    // the BMP entry below ends up with two groups.
    EXPECT_EQ(filters[0], "All (*.[jJ][pP][gG] *.[jJ][pP][eE][gG])");
    EXPECT_EQ(filters[1], "BMP (*.bmp) (*.[bB][mM][pP])");
    QRegularExpression jpg(QRegularExpression::wildcardToRegularExpression("*.[jJ][pP][gG]"));
    EXPECT_TRUE(jpg.match("PHOTO.JPG").hasMatch());
    EXPECT_TRUE(jpg.match("photo.Jpg").hasMatch());
    EXPECT_FALSE(jpg.match("photo.jpeg").hasMatch());
}

// A dialog shown the name of a GBK file (bytes that are not UTF-8) in a
// folder, and what it returned.
TEST(FileNameText, ANameOrFolderReturnedAsShownKeepsItsBytes) {
    const std::string gbk = "\xC4\xE3\xBA\xC3"; // 你好 in GBK
    const std::string name = "m_" + gbk;
    // Each of the four GBK bytes is shown as U+FFFD, which is EF BF BD once written back as UTF-8.
    const std::string shownAsUtf8 = "m_\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD";
    ASSERT_EQ(FileNameText(name), "m_" + QString(4, QChar(0xFFFD)));
    const std::string current = std::filesystem::current_path().string();
    struct Case {
        const char* What;
        std::string Chosen; // as bytes, shown as the dialog would show them
        std::string Folder;
        std::string Saved;
    };
    // Folder and name are matched separately against what was shown: a part that still looks the
    // same gets its original bytes back, a changed part is saved as the UTF-8 of its text. So
    // "edited" saves replacement characters, and an empty or relative Folder is taken from the
    // current directory, with "a/.." collapsed.
    const Case cases[] = {
        {"as shown, in the folder", "/pics/" + name, "/pics/", "/pics/" + name},
        {"as shown, in another folder", "/out/" + name, "/pics/", "/out/" + name},
        {"as shown, no folder", name, "/pics/", name},
        {"edited", "/pics/" + name + "x", "/pics/", "/pics/" + shownAsUtf8 + "x"},
        {"typed over", "/pics/m_other", "/pics/", "/pics/m_other"},
        {"in a folder that is not UTF-8", "/" + gbk + "/" + name, "/" + gbk + "/", "/" + gbk + "/" + name},
        {"in another folder of that look", "/" + gbk + "x/" + name, "/" + gbk + "/",
         "/" + shownAsUtf8.substr(2) + "x/" + name},
        {"in the current folder", current + "/" + name, "", current + "/" + name},
        {"in a relative folder", current + "/" + gbk + "/" + name, "a/../" + gbk + "/",
         current + "/" + gbk + "/" + name},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileNameBytes(FileNameText(c.Chosen), c.Folder, name), c.Saved) << c.What;
}

TEST(TUpDown, PositionsAreSixteenBitValuesHeldToTheRange) {
    TUpDown spinner;
    spinner.SetMin(2);
    spinner.SetMax(32);
    // The value is cut to a signed 16-bit number first and held to 2..32 afterwards: 65538 becomes
    // 2 and 65556 becomes 20, instead of both ending at 32.
    const std::pair<int, int> cases[] = {{8, 8}, {1, 2}, {100, 32}, {65538, 2}, {65536 + 20, 20}, {-5, 2}};
    for (auto [given, held] : cases) {
        spinner.SetPosition(given);
        EXPECT_EQ(spinner.Position(), held) << given;
    }
}

TEST(TUpDown, ClickIsSignalledOnlyWhenThePositionChanged) {
    TUpDown spinner;
    spinner.SetMin(1);
    spinner.SetMax(12);
    spinner.SetPosition(11);
    QSignalSpy clicks(&spinner, &TUpDown::Click);
    spinner.UpButton()->click();
    // Already at the maximum of 12, so this second click moves nothing and adds no signal.
    spinner.UpButton()->click();
    EXPECT_EQ(spinner.Position(), 12);
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_TRUE(clicks[0][0].toBool());
    spinner.DownButton()->click();
    EXPECT_EQ(spinner.Position(), 11);
    EXPECT_EQ(clicks.size(), 2);
    EXPECT_EQ(spinner.focusPolicy(), Qt::NoFocus);
}

TEST(TImage, HoldsAPictureObjectOnlyOnceAskedAndSizesToNonEmptyOnes) {
    TImage image;
    TBitmap picture;
    image.SetBitmap(&picture);
    image.SetAutoSize(true);
    image.resize(113, 105);
    EXPECT_FALSE(image.HasPicture());
    EXPECT_TRUE(image.Bitmap().Empty());
    EXPECT_TRUE(image.HasPicture());
    image.PictureChanged();
    EXPECT_EQ(image.size(), QSize(113, 105)) << "an empty picture leaves the size";
    // The widget was given a pointer, so it sees the new 40 x 30 bitmap, but its size follows only
    // when PictureChanged is called.
    picture = TBitmap(40, 30);
    image.PictureChanged();
    EXPECT_EQ(image.size(), QSize(40, 30));
    image.ClearPicture();
    EXPECT_FALSE(image.HasPicture());
}

TEST(TImage, ReportsTheMouseInClientCoordinates) {
    TImage image;
    image.resize(50, 50);
    QSignalSpy downs(&image, &TImage::MouseDown);
    QSignalSpy ups(&image, &TImage::MouseUp);
    QTest::mousePress(&image, Qt::RightButton, {}, QPoint(7, 9));
    // The release lies outside the 50 x 50 widget; its coordinates are reported unclipped, even
    // negative.
    QTest::mouseRelease(&image, Qt::RightButton, {}, QPoint(70, -3));
    ASSERT_EQ(downs.size(), 1);
    EXPECT_EQ(downs[0][0].value<Qt::MouseButton>(), Qt::RightButton);
    EXPECT_EQ(downs[0][1].toInt(), 7);
    EXPECT_EQ(downs[0][2].toInt(), 9);
    ASSERT_EQ(ups.size(), 1);
    EXPECT_EQ(ups[0][1].toInt(), 70);
    EXPECT_EQ(ups[0][2].toInt(), -3);
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Qt reads the platform when the application is constructed, so this must come first; a
    // non-empty value from the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
