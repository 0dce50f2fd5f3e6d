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

inline void PrintTo(const QString& Text, std::ostream* Out) {
    *Out << '"' << Text.toStdString() << '"';
}

// Declared here, for every test file alike: a printer that only some files
// declare is not the one the linker may keep.
inline void PrintTo(const QRect& R, std::ostream* Out) {
    *Out << R.x() << ", " << R.y() << ", " << R.width() << " x " << R.height();
}

inline void PrintTo(const QSize& S, std::ostream* Out) {
    *Out << S.width() << " x " << S.height();
}

inline void PrintTo(const QMargins& M, std::ostream* Out) {
    *Out << "left " << M.left() << ", top " << M.top() << ", right " << M.right() << ", bottom " << M.bottom();
}

// Reads the window's private fields.
struct TForm1Probe {
    static bool Drawing(TForm1& F) { return F.Drawing; }
    static bool RectangleHeld(TForm1& F) { return F.RectangleHeld; }
    static int JpegQuality(TForm1& F) { return F.JpegQuality; }
    static int SavedWidth(TForm1& F) { return F.SavedWidth; }
    static int SavedHeight(TForm1& F) { return F.SavedHeight; }
    static int FrameWidth(TForm1& F) { return F.FrameWidth; }
    static int FrameHeight(TForm1& F) { return F.FrameHeight; }
    static QRect OuterRect(TForm1& F) { return F.OuterRect(); }
    static int SavedTop(TForm1& F) { return F.SavedTop; }
    static int SavedLeft(TForm1& F) { return F.SavedLeft; }
    static bool CentreAtFirstShow(TForm1& F) { return F.CentreAtFirstShow; }
    static QMenu* FillMenu(TForm1& F) { return F.FillMenu; }
    // Waits for the saves and the copy under way, then lets the window look
    // in on them as its timers do: files written, clipboard set, the errors
    // that may be shown shown.
    static void FinishWork(TForm1& F) {
        while (F.Saves.Busy() || F.Copying != nullptr) {
            F.Saves.WaitForCurrent();
            if (F.Copying != nullptr)
                F.Copying->Result();
            F.LookInOnWork();
        }
        F.LookInOnWork();
        while (F.ShowWorkError()) {
        }
        F.LookInOnWork();
    }
    static bool WorkLeft(TForm1& F) { return F.WorkLeft(); }
    // Waits for the reading of Ctrl+F, then lets the window take its end and
    // show what it shows (the boxes from the event loop).
    static void FinishReading(TForm1& F) {
        if (F.Reading != nullptr)
            F.Reading->Result();
        F.LookInOnWork();
        while (F.ShowWorkError()) {
        }
        QCoreApplication::processEvents();
    }
    static bool Reading(TForm1& F) { return F.Reading != nullptr; }
    static std::size_t DroppedReadings(TForm1& F) { return F.DroppedReadings.size(); }
};

// A pixel as the tests write it: red, green, blue.
struct Rgb {
    std::uint8_t R, G, B;
};

// A drag that enters the window and is dropped on it, as the desktop sends
// it; the drop is made only when the window accepted the drag.
void DropOn(QWidget& Window, const QMimeData& Data);

// Pixels of width x height, rows from the top, that differ from their
// neighbours in every channel.
std::vector<Rgb> VariedPixels(int Width, int Height);

// Whether two pictures have the same size and the same bytes in every row.
bool SamePixels(const TBitmap& A, const TBitmap& B);

// Each test gets its own folder (for pictures and the settings file), sees
// the message boxes through the seam and starts the window it needs.
class GuiTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    TApplication& App() { return *TApplication::Instance(); }
    // Starts the window with the given first argument (none when empty).
    TForm1& Start(const std::string& FirstArgument = std::string());
    std::string Path(const std::string& Name) const { return (Dir / Name).string(); }

    // Writes a bottom-up 24-bit BMP of width x height with the given pixels
    // (rows from the top); returns its path.
    std::string WriteBmp(const std::string& Name, int Width, int Height, const std::vector<Rgb>& Pixels);
    // Red, green, blue of pixel (x, y) of a 32-bit picture.
    static Rgb PixelAt(const TBitmap& Picture, int X, int Y);

    struct Message {
        TApplication::MessageKind Kind;
        QString Text;
    };
    std::vector<Message> Messages;
    std::filesystem::path Dir;
    std::unique_ptr<TForm1> Form;
};

// A 200 x 120 picture of varied pixels (and a second one in its folder),
// opened in the shown window by Open, with the default cell of 8 pixels;
// no mouse button is held when a test begins.
class PhotoWindowTest : public GuiTest {
  protected:
    void SetUp() override;
    // Writes Settings (when given) as the settings file, starts the window
    // with the photo, shows it and moves the pointer into it.
    void Open(const std::string& Settings = std::string());
    const TBitmap& working() { return F->OpenDocument().WorkingPicture(); }
    QPoint OnPicture(QPoint P) { return F->Image1->mapTo(F, P); }
    void Key(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        QTest::keyClick(F->windowHandle(), Key, Modifiers);
    }
    // The cell size locked by a stroke, or free.
    bool Locked() { return !F->UpDown2->isEnabled() && !F->Label4->isEnabled() && F->SpeedButton4->isEnabled(); }
    bool Unlocked() { return F->UpDown2->isEnabled() && F->Label4->isEnabled() && !F->SpeedButton4->isEnabled(); }

    std::string Photo;
    TForm1* F = nullptr;
    // The photo as loaded.
    TBitmap Source;
};
