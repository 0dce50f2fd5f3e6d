#pragma once

#include "tests/FileContents.h"

#include "mainwindow/Unit1.h"
#include "widgets/TApplication.h"

#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// Declared here, for every test file alike: a printer that only some files
// declare is not the one the linker may keep.
inline void PrintTo(const QRect& r, std::ostream* out) {
    *out << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height();
}

inline void PrintTo(const QSize& s, std::ostream* out) {
    *out << s.width() << " x " << s.height();
}

inline void PrintTo(const QMargins& m, std::ostream* out) {
    *out << "left " << m.left() << ", top " << m.top() << ", right " << m.right() << ", bottom " << m.bottom();
}

// Reads the window's private fields.
struct TForm1Probe {
    static bool Drawing(TForm1& f) { return f.Drawing; }
    static int JpegQuality(TForm1& f) { return f.JpegQuality; }
    static int SavedWidth(TForm1& f) { return f.SavedWidth; }
    static int SavedHeight(TForm1& f) { return f.SavedHeight; }
    static int FrameWidth(TForm1& f) { return f.FrameWidth; }
    static int FrameHeight(TForm1& f) { return f.FrameHeight; }
    static QRect OuterRect(TForm1& f) { return f.OuterRect(); }
    static int SavedTop(TForm1& f) { return f.SavedTop; }
    static int SavedLeft(TForm1& f) { return f.SavedLeft; }
    static bool CentreAtFirstShow(TForm1& f) { return f.CentreAtFirstShow; }
    static QMenu* FillMenu(TForm1& f) { return f.FillMenu; }
};

// A pixel as the tests write it: red, green, blue.
struct Rgb {
    std::uint8_t r, g, b;
};

// A drag that enters the window and is dropped on it, as the desktop sends
// it; the drop is made only when the window accepted the drag.
void DropOn(QWidget& window, const QMimeData& data);

// Pixels of width x height, rows from the top, that differ from their
// neighbours in every channel.
std::vector<Rgb> VariedPixels(int width, int height);

// Whether two pictures have the same size and the same bytes in every row.
bool SamePixels(const TBitmap& a, const TBitmap& b);

// Each test gets its own folder (for pictures and the settings file), sees
// the message boxes through the seam and starts the window it needs.
class GuiTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    TApplication& App() { return *TApplication::Instance(); }
    // Starts the window with the given first argument (none when empty).
    TForm1& Start(const std::string& firstArgument = std::string());
    std::string Path(const std::string& name) const { return (dir / name).string(); }

    // Writes a bottom-up 24-bit BMP of width x height with the given pixels
    // (rows from the top); returns its path.
    std::string WriteBmp(const std::string& name, int width, int height, const std::vector<Rgb>& pixels);
    // Red, green, blue of pixel (x, y) of a 32-bit picture.
    static Rgb PixelAt(const TBitmap& picture, int x, int y);

    struct Message {
        TApplication::MessageKind kind;
        QString text;
    };
    std::vector<Message> messages;
    std::filesystem::path dir;
    std::unique_ptr<TForm1> form;
};
