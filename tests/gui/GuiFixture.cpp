/*
 * Gives each window test a folder of its own, message boxes caught in Messages, and helpers that
 * make BMP files, send drops and compare pictures. SetUp prepares the folder and the seam, Start
 * builds the window from the application's arguments, and TearDown undoes both. The application
 * object outlives every fixture, so whatever a test sets on it or on the dialog classes must be
 * cleared again. PhotoWindowTest adds a photo on disk and needs Open before its window helpers can
 * be used.
 */
#include "tests/gui/GuiFixture.h"

#include <QDropEvent>

#include <cstring>
#include <fstream>
#include <sstream>

void GuiTest::SetUp() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Process id plus suite and test name keep test processes that run side by side out of each
    // other's files.
    Dir = std::filesystem::temp_directory_path() /
          ("quilto-gui-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    App().SetExeName((Dir / "quilto").string());
    App().SetMessageSeam([this](TApplication::MessageKind Kind, const QString& Text) {
        Messages.push_back({Kind, Text});
    });
}

void GuiTest::TearDown() {
    // The window goes first, while the seams are still set; the message seam holds this fixture's
    // address and must not outlast it.
    Form.reset();
    App().SetMessageSeam(nullptr);
    TOpenPictureDialog::ExecuteSeam = nullptr;
    TSavePictureDialog::ExecuteSeam = nullptr;
    // A test of a read-only folder may have ended before it gave the rights back.
    std::error_code ec;
    // The error code keeps a failure here from throwing, so the removal below is still tried.
    std::filesystem::permissions(Dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(Dir);
}

TForm1& GuiTest::Start(const std::string& FirstArgument) {
    // Destroys the previous window, so a reference from an earlier Start is dead after this call.
    Form.reset();
    std::vector<std::string> args{App().ExeName()};
    if (!FirstArgument.empty())
        args.push_back(FirstArgument);
    App().SetArguments(args);
    Form = std::make_unique<TForm1>(App());
    return *Form;
}

namespace {

void Put16(std::string& S, unsigned V) {
    S += static_cast<char>(V & 0xFF);
    S += static_cast<char>((V >> 8) & 0xFF);
}

void Put32(std::string& S, std::uint32_t V) {
    Put16(S, V & 0xFFFF);
    Put16(S, V >> 16);
}

} // namespace

std::string GuiTest::WriteBmp(const std::string& Name, int Width, int Height, const std::vector<Rgb>& Pixels) {
    // Rounds a row up to a multiple of 4 bytes: width 5 gives 15, stored as 16; width 4 gives 12
    // and stays 12.
    const int rowBytes = (Width * 3 + 3) / 4 * 4;
    const std::uint32_t imageSize = static_cast<std::uint32_t>(rowBytes * Height);
    std::string s = "BM";
    // 54 is the 14-byte file header plus the 40-byte info header, and so also the offset of the
    // pixels.
    Put32(s, 54 + imageSize);
    Put32(s, 0);
    Put32(s, 54);
    Put32(s, 40);
    Put32(s, static_cast<std::uint32_t>(Width));
    Put32(s, static_cast<std::uint32_t>(Height));
    Put16(s, 1);
    Put16(s, 24);
    for (int i = 0; i < 6; ++i)
        Put32(s, i == 1 ? imageSize : 0);
    // A positive height means the bottom row is stored first, while Pixels starts at the top.
    for (int y = Height - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < Width; ++x) {
            const Rgb& p = Pixels[static_cast<std::size_t>(y) * Width + x];
            row += static_cast<char>(p.B);
            row += static_cast<char>(p.G);
            row += static_cast<char>(p.R);
        }
        row.resize(static_cast<std::size_t>(rowBytes), '\0');
        s += row;
    }
    std::string path = Path(Name);
    // The temporary stream closes at the end of this statement, so the file is complete when the
    // path is returned.
    std::ofstream(path, std::ios::binary) << s;
    return path;
}

Rgb GuiTest::PixelAt(const TBitmap& Picture, int X, int Y) {
    const std::uint8_t* p = Picture.PixelAddressForTests(X, Y);
    return Rgb{p[2], p[1], p[0]};
}

// Row by row, as WriteBmp indexes them. The casts wrap: x = 43 gives red 258, kept as 2.
std::vector<Rgb> VariedPixels(int Width, int Height) {
    std::vector<Rgb> pixels;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            pixels.push_back(Rgb{static_cast<std::uint8_t>(x * 6), static_cast<std::uint8_t>(y * 8),
                                 static_cast<std::uint8_t>((x * y) % 251)});
    return pixels;
}

void DropOn(QWidget& Window, const QMimeData& Data) {
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Window, &enter);
    // A failed ASSERT leaves only this function; the calling test runs on without the drop.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Window, &drop);
}

bool SamePixels(const TBitmap& A, const TBitmap& B) {
    if (A.Width() != B.Width() || A.Height() != B.Height())
        return false;
    // One buffer for each picture, so that reading B's row cannot overwrite A's before the
    // comparison.
    std::vector<std::uint8_t> spareA(A.RowBytes()), spareB(B.RowBytes());
    for (int y = 0; y < A.Height(); ++y)
        if (std::memcmp(A.ReadRow(y, spareA.data()), B.ReadRow(y, spareB.data()), A.RowBytes()) != 0)
            return false;
    return true;
}

void PhotoWindowTest::SetUp() {
    GuiTest::SetUp();
    // QtTest keeps the pressed buttons in a global, which a test that ended in mid-drag would pass
    // on to the next.
    QTestPrivate::qtestMouseButtons = Qt::NoButton;
    Photo = WriteBmp("a.bmp", 200, 120, VariedPixels(200, 120));
    WriteBmp("b.bmp", 4, 3, std::vector<Rgb>(12, Rgb{200, 100, 50}));
}

void PhotoWindowTest::Open(const std::string& Settings) {
    if (!Settings.empty())
        std::ofstream(Path("quilto.ini")) << Settings;
    // F points into Form and is valid until the next Start or TearDown.
    F = &Start(Photo);
    F->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(F));
    // Qt drops a move to where the pointer already is.
    QTest::mouseMove(F->windowHandle(), QPoint(2, 2));
    Source = F->OpenDocument().SourceBitmap();
}
