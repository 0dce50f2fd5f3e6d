#include "tests/gui/GuiFixture.h"

#include <QDropEvent>

#include <cstring>
#include <fstream>
#include <sstream>

void GuiTest::SetUp() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::temp_directory_path() /
          ("quilto-gui-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    App().SetExeName((dir / "quilto").string());
    App().SetMessageSeam([this](TApplication::MessageKind kind, const QString& text) {
        messages.push_back({kind, text});
    });
}

void GuiTest::TearDown() {
    form.reset();
    App().SetMessageSeam(nullptr);
    TOpenPictureDialog::ExecuteSeam = nullptr;
    TSavePictureDialog::ExecuteSeam = nullptr;
    // A test of a read-only folder may have ended before it gave the rights back.
    std::error_code ec;
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir);
}

TForm1& GuiTest::Start(const std::string& firstArgument) {
    form.reset();
    std::vector<std::string> args{App().ExeName()};
    if (!firstArgument.empty())
        args.push_back(firstArgument);
    App().SetArguments(args);
    form = std::make_unique<TForm1>(App());
    return *form;
}

namespace {

void Put16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& s, std::uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

} // namespace

std::string GuiTest::WriteBmp(const std::string& name, int width, int height, const std::vector<Rgb>& pixels) {
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const std::uint32_t imageSize = static_cast<std::uint32_t>(rowBytes * height);
    std::string s = "BM";
    Put32(s, 54 + imageSize);
    Put32(s, 0);
    Put32(s, 54);
    Put32(s, 40);
    Put32(s, static_cast<std::uint32_t>(width));
    Put32(s, static_cast<std::uint32_t>(height));
    Put16(s, 1);
    Put16(s, 24);
    for (int i = 0; i < 6; ++i)
        Put32(s, i == 1 ? imageSize : 0);
    for (int y = height - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            const Rgb& p = pixels[static_cast<std::size_t>(y) * width + x];
            row += static_cast<char>(p.b);
            row += static_cast<char>(p.g);
            row += static_cast<char>(p.r);
        }
        row.resize(static_cast<std::size_t>(rowBytes), '\0');
        s += row;
    }
    std::string path = Path(name);
    std::ofstream(path, std::ios::binary) << s;
    return path;
}

Rgb GuiTest::PixelAt(const TBitmap& picture, int x, int y) {
    const std::uint8_t* p = picture.PixelAddressForTests(x, y);
    return Rgb{p[2], p[1], p[0]};
}

std::vector<Rgb> VariedPixels(int width, int height) {
    std::vector<Rgb> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(Rgb{static_cast<std::uint8_t>(x * 6), static_cast<std::uint8_t>(y * 8),
                                 static_cast<std::uint8_t>((x * y) % 251)});
    return pixels;
}

void DropOn(QWidget& window, const QMimeData& data) {
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
}

bool SamePixels(const TBitmap& a, const TBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    std::vector<std::uint8_t> spareA(a.RowBytes()), spareB(b.RowBytes());
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.ReadRow(y, spareA.data()), b.ReadRow(y, spareB.data()), a.RowBytes()) != 0)
            return false;
    return true;
}
