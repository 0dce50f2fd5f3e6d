#include "tests/gui/GuiFixture.h"

#include "document/MosaicBrush.h"
#include "widgets/ScaledView.h"
#include "widgets/ViewScale.h"

#include <QAction>
#include <QFont>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>

using Kind = TApplication::MessageKind;

namespace {

QRect AsQRect(const TRect& R) {
    return R.IsEmpty() ? QRect() : QRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
}

int StepOf(int Num, int Den) {
    for (std::size_t i = 0; i < ZoomSteps.size(); ++i)
        if (ZoomSteps[i].Num == Num && ZoomSteps[i].Den == Den)
            return static_cast<int>(i);
    return -1;
}

// What a test's finder hands the window, and what it was asked: the
// finder runs on the reading's thread and may be held there until opened.
struct FinderScript {
    std::mutex Guard;
    std::condition_variable Changed;
    std::vector<FoundItem> Items;
    std::vector<FindKind> Kinds;
    TBitmap Picture;
    int Calls = 0;
    bool Held = false;
    bool Started = false;
    std::atomic<bool> SawCancel{false};
    // Told progress row by row until cancelled, instead of returning.
    bool Endless = false;
    std::string Error;

    std::vector<FoundItem> Run(const TBitmap& P, const FindOptions& Options, const RowProgress& Progress) {
        {
            std::unique_lock<std::mutex> lock(Guard);
            ++Calls;
            Kinds = Options.Kinds;
            Picture = P;
            Started = true;
            Changed.notify_all();
            Changed.wait(lock, [this] { return !Held; });
        }
        try {
            for (int row = 1; Endless || row <= P.Height(); ++row)
                Progress(Endless ? 1 + row % P.Height() : row);
        } catch (...) {
            SawCancel = true;
            throw;
        }
        if (!Error.empty())
            throw FindError(Error);
        return Items;
    }
    void Open() {
        {
            const std::lock_guard<std::mutex> lock(Guard);
            Held = false;
        }
        Changed.notify_all();
    }
    void WaitStarted() {
        std::unique_lock<std::mutex> lock(Guard);
        Changed.wait(lock, [this] { return Started; });
    }
};

} // namespace

void PrintTo(const CellMark& M, std::ostream* Out) {
    *Out << (M.On ? "on " : "off ");
    PrintTo(M.Cells, Out);
}

// The photo's window, whose Ctrl+F reads through the test's finder.
class FindTest : public PhotoWindowTest {
  protected:
    void SetUp() override {
        PhotoWindowTest::SetUp();
        TForm1::FinderSeam = [this](const TBitmap& P, const FindOptions& O, const RowProgress& R) {
            return Script.Run(P, O, R);
        };
    }
    void TearDown() override {
        Script.Open();
        PhotoWindowTest::TearDown();
        TForm1::FinderSeam = nullptr;
    }
    void Click(QPoint P) {
        QTest::mousePress(F->windowHandle(), Qt::LeftButton, {}, OnPicture(P));
        QTest::mouseRelease(F->windowHandle(), Qt::LeftButton, {}, OnPicture(P));
    }
    // Ctrl+F, and the reading's end taken.
    void Find() {
        Key(Qt::Key_F, Qt::ControlModifier);
        TForm1Probe::FinishReading(*F);
    }
    // The cells outlined for the box at the cell size given.
    static CellMark Mark(const TRect& Box, bool On, int Cell = 8) {
        return {AsQRect(RectArea(200, 120, Box.Left, Box.Top, Box.Right - Box.Left, Box.Bottom - Box.Top, Cell)), On};
    }
    std::vector<QAction*> MenuItems() {
        const QList<QAction*> items = TForm1Probe::FillMenu(*F)->actions();
        return {items.begin(), items.end()};
    }
    // Three items: an address, a phone number across two cells rows, a link
    // overlapping the address.
    const TRect Email{10, 10, 60, 22};
    const TRect Phone{100, 30, 150, 50};
    const TRect Link{40, 12, 80, 20};
    void ThreeItems() {
        Script.Items = {{FindKind::Email, Email, "a@b.example"},
                        {FindKind::Phone, Phone, "+1 555 0100"},
                        {FindKind::Url, Link, "www.b.example"}};
    }

    FinderScript Script;
};

// Below the fills: the item with its key, then the kinds as check items; the
// checks come from the key "Find" of section "Option" and go back to it.
TEST_F(FindTest, TheMenuOffersTheKindsAndKeepsThemInTheSettings) {
    struct Case {
        const char* File;
        std::vector<bool> Checked; // e-mail, phone, card and account, link, all text
        const char* Written;
    };
    const Case cases[] = {
        {"", {true, true, true, true, false}, "email,phone,card,iban,url"},
        {"[Option]\nFind=url, email\n", {true, false, false, true, false}, "email,url"},
        {"[Option]\nFind=\n", {false, false, false, false, false}, ""},
        {"[Option]\nFind=iban\n", {false, false, true, false, false}, "card,iban"},
        {"[Option]\nFind=text\n", {false, false, false, false, true}, "text"},
        {"[Option]\nFind=email,bogus\n", {true, true, true, true, false}, "email,phone,card,iban,url"},
        {"[Option]\nFind=Email\n", {true, true, true, true, false}, "email,phone,card,iban,url"},
        {"[Option]\nFind=email,,phone\n", {true, true, true, true, false}, "email,phone,card,iban,url"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        std::filesystem::remove(Path("quilto.ini"));
        Open(c.File);
        const std::vector<QAction*> items = MenuItems();
        ASSERT_EQ(items.size(), 10u);
        EXPECT_TRUE(items[3]->isSeparator());
        EXPECT_EQ(items[4]->text(), QString::fromUtf8("查找要遮盖的内容\tCtrl+F"));
        EXPECT_FALSE(items[4]->isCheckable());
        const char* names[] = {"电子邮件", "电话号码", "卡号和账号", "网址", "所有文字"};
        for (std::size_t k = 0; k < 5; ++k) {
            EXPECT_EQ(items[5 + k]->text(), QString::fromUtf8(names[k]));
            EXPECT_TRUE(items[5 + k]->isCheckable());
            EXPECT_EQ(items[5 + k]->isChecked(), c.Checked[k]) << names[k];
        }
        F->close();
        EXPECT_NE(Slurp(Path("quilto.ini")).find(std::string("\nFind=") + c.Written + "\n"), std::string::npos)
            << Slurp(Path("quilto.ini"));
    }
}

// The menu's item reads as Ctrl+F does, looking for the kinds checked then.
TEST_F(FindTest, TheFinderLooksForTheKindsCheckedAndReadsThePictureShown) {
    Open();
    std::vector<QAction*> items = MenuItems();
    items[5]->trigger(); // e-mail off
    items[9]->trigger(); // all text on
    items[4]->trigger();
    TForm1Probe::FinishReading(*F);
    EXPECT_EQ(Script.Calls, 1);
    EXPECT_EQ(Script.Kinds,
              (std::vector<FindKind>{FindKind::Phone, FindKind::Card, FindKind::Iban, FindKind::Url, FindKind::Text}));
    EXPECT_TRUE(SamePixels(Script.Picture, working()));
    items[7]->trigger(); // card and account off
    Find();
    EXPECT_EQ(Script.Calls, 2);
    EXPECT_EQ(Script.Kinds, (std::vector<FindKind>{FindKind::Phone, FindKind::Url, FindKind::Text}));
    F->close();
    EXPECT_NE(Slurp(Path("quilto.ini")).find("\nFind=phone,url,text\n"), std::string::npos);
}

// Each item is outlined by the cells that its box touches, at every zoom;
// nothing is painted until Enter.
TEST_F(FindTest, CtrlFOutlinesTheCellsOfEachItemAndPaintsNothing) {
    Open();
    ThreeItems();
    Find();
    const std::vector<CellMark> expected{Mark(Email, true), Mark(Phone, true), Mark(Link, true)};
    EXPECT_EQ(F->Image1->Marks(), expected);
    EXPECT_EQ(expected[0].Cells, QRect(8, 8, 56, 16));
    EXPECT_TRUE(SamePixels(working(), Source));
    EXPECT_TRUE(Unlocked());
    EXPECT_TRUE(Messages.empty());

    // On the screen the lines lie on the border of the cells as shown.
    for (const int step : {ActualSizeStep, StepOf(2, 1), StepOf(1, 2)}) {
        SCOPED_TRACE(step);
        F->Image1->SetZoomStep(step);
        const QImage shown = F->Image1->grab().toImage();
        const QRect cells = ScaledView::ToView(expected[1].Cells, F->Image1->Scale());
        EXPECT_EQ(shown.pixel(cells.topLeft()), qRgb(0, 0, 0));
        EXPECT_EQ(shown.pixel(cells.bottomRight()), qRgb(0, 0, 0));
        EXPECT_EQ(shown.pixel(cells.topLeft() + QPoint(1, 1)), qRgb(255, 255, 255));
        EXPECT_NE(shown.pixel(cells.topLeft() + QPoint(3, 3)), qRgb(255, 255, 255)) << "the picture inside";
        // A click inside the phone number's cells as shown turns it off and on.
        const QPoint inside = ScaledView::ToView(QRect(120, 40, 1, 1), F->Image1->Scale()).topLeft();
        Click(inside);
        EXPECT_FALSE(F->Image1->Marks()[1].On);
        Click(inside);
        EXPECT_TRUE(F->Image1->Marks()[1].On);
    }
}

// A click inside one turns it off (dashed) and on again, painting nothing
// and starting no stroke; a drag from there paints nothing either.
TEST_F(FindTest, AClickInsideASuggestionTurnsItOffAndOn) {
    Open();
    ThreeItems();
    Find();
    Click({120, 40});
    EXPECT_EQ(F->Image1->Marks(), (std::vector<CellMark>{Mark(Email, true), Mark(Phone, false), Mark(Link, true)}));
    const QImage shown = F->Image1->grab().toImage();
    const QRect cells = Mark(Phone, false).Cells;
    EXPECT_EQ(shown.pixel(cells.topLeft()), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(cells.topLeft() + QPoint(4, 0)), qRgb(255, 255, 255)) << "dashed";
    EXPECT_NE(shown.pixel(cells.topLeft() + QPoint(1, 1)), qRgb(255, 255, 255)) << "no inner line";

    // Where two overlap, the smaller goes.
    QTest::mousePress(F->windowHandle(), Qt::LeftButton, {}, OnPicture({50, 14}));
    EXPECT_FALSE(TForm1Probe::Drawing(*F));
    QTest::mouseMove(F->windowHandle(), OnPicture({70, 60}));
    QTest::mouseRelease(F->windowHandle(), Qt::LeftButton, {}, OnPicture({70, 60}));
    EXPECT_EQ(F->Image1->Marks(), (std::vector<CellMark>{Mark(Email, true), Mark(Phone, false), Mark(Link, false)}));
    Click({120, 40});
    Click({45, 14});
    EXPECT_EQ(F->Image1->Marks(), (std::vector<CellMark>{Mark(Email, true), Mark(Phone, true), Mark(Link, true)}));
    EXPECT_TRUE(SamePixels(working(), Source));
    EXPECT_TRUE(Unlocked());
}

// A press beside them drops them and strokes as ever; so do a Shift+drag
// and Ctrl+F again, which reads nothing then.
TEST_F(FindTest, APressElsewhereDropsTheSuggestionsAndPaints) {
    Open();
    ThreeItems();
    Find();
    TBitmap expected = working();
    PaintMosaicCells(expected, TRect{0, 0, 200, 120}, 30, 90, 3, 8);
    QTest::mousePress(F->windowHandle(), Qt::LeftButton, {}, OnPicture({30, 90}));
    EXPECT_TRUE(F->Image1->Marks().empty());
    QTest::mouseMove(F->windowHandle(), OnPicture({31, 90}));
    QTest::mouseRelease(F->windowHandle(), Qt::LeftButton, {}, OnPicture({31, 90}));
    EXPECT_TRUE(SamePixels(working(), expected));
    EXPECT_TRUE(Locked());

    Find();
    ASSERT_EQ(F->Image1->Marks().size(), 3u);
    QTest::mousePress(F->windowHandle(), Qt::LeftButton, Qt::ShiftModifier, OnPicture({120, 40}));
    EXPECT_TRUE(F->Image1->Marks().empty()) << "a rectangle starts, even inside one";
    EXPECT_TRUE(TForm1Probe::RectangleHeld(*F));
    QTest::mouseRelease(F->windowHandle(), Qt::LeftButton, {}, OnPicture({120, 40}));

    Find();
    ASSERT_EQ(F->Image1->Marks().size(), 3u);
    Find();
    EXPECT_TRUE(F->Image1->Marks().empty());
    EXPECT_EQ(Script.Calls, 3);
    EXPECT_FALSE(TForm1Probe::Reading(*F));
}

// A picture loaded, an Undo and Ctrl+Z drop them too; Escape still closes
// the window while they are shown. Without a picture Ctrl+F reads nothing.
TEST_F(FindTest, AnyChangeOfThePictureDropsThemAndEscapeStillCloses) {
    const std::function<void()> changes[] = {
        [this] { Key(Qt::Key_Right); },
        [this] {
            QTest::mouseClick(F->windowHandle(), Qt::RightButton, {}, OnPicture({120, 40}));
        },
        [this] { Key(Qt::Key_Z, Qt::ControlModifier); },
    };
    ThreeItems();
    for (std::size_t k = 0; k < std::size(changes); ++k) {
        SCOPED_TRACE(k);
        Open();
        // A stroke for Ctrl+Z to take back.
        QTest::mousePress(F->windowHandle(), Qt::LeftButton, {}, OnPicture({150, 100}));
        QTest::mouseMove(F->windowHandle(), OnPicture({151, 100}));
        QTest::mouseRelease(F->windowHandle(), Qt::LeftButton, {}, OnPicture({151, 100}));
        ASSERT_TRUE(F->OpenDocument().StrokesInEffect());
        Find();
        ASSERT_EQ(F->Image1->Marks().size(), 3u);
        changes[k]();
        EXPECT_TRUE(F->Image1->Marks().empty());
        Key(Qt::Key_Return);
        EXPECT_FALSE(F->OpenDocument().StrokesInEffect());
    }
    Find();
    ASSERT_EQ(F->Image1->Marks().size(), 3u);
    Key(Qt::Key_Escape);
    EXPECT_FALSE(F->isVisible());

    const int calls = Script.Calls;
    TForm1& empty = Start();
    empty.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&empty));
    QTest::keyClick(empty.windowHandle(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(TForm1Probe::Reading(empty));
    EXPECT_EQ(Script.Calls, calls);
    EXPECT_TRUE(Messages.empty());
}

// Enter paints the boxes that are on as the document's rectangles would,
// as one stroke: Ctrl+Z takes all of it back, Ctrl+Y puts it back.
TEST_F(FindTest, EnterCoversTheOnesThatAreOnAsOneStroke) {
    Open("[Option]\nFill=2\n");
    ThreeItems();
    Find();
    Click({120, 40});
    TBitmap expected = working();
    const MosaicFill fill{FillKind::Solid, &Source, F->OpenDocument().FillKey()};
    for (const TRect& b : {Email, Link})
        PaintMosaicRect(expected, b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top, 8, fill);
    Key(Qt::Key_Return);
    EXPECT_TRUE(SamePixels(working(), expected));
    EXPECT_FALSE(SamePixels(working(), Source));
    EXPECT_TRUE(F->Image1->Marks().empty());
    EXPECT_TRUE(Locked());

    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(SamePixels(working(), Source)) << "one step";
    EXPECT_TRUE(Unlocked());
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(SamePixels(working(), expected));
    EXPECT_TRUE(Locked());

    // The keypad's Enter, at another cell size, the outlines following it.
    F->SpeedButton4->click();
    Find();
    for (int k = 0; k < 4; ++k)
        F->UpDown2->UpButton()->click();
    ASSERT_EQ(F->UpDown2->Position(), 12);
    EXPECT_EQ(F->Image1->Marks(),
              (std::vector<CellMark>{Mark(Email, true, 12), Mark(Phone, true, 12), Mark(Link, true, 12)}));
    expected = Source;
    for (const TRect& b : {Email, Phone, Link})
        PaintMosaicRect(expected, b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top, 12, fill);
    Key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(SamePixels(working(), expected));
    EXPECT_TRUE(Locked());
    EXPECT_TRUE(Messages.empty());

    // With none on, Enter paints nothing and locks nothing.
    F->SpeedButton4->click();
    Script.Items = {{FindKind::Email, Email, "a@b.example"}};
    Find();
    Click({20, 15});
    Key(Qt::Key_Return);
    EXPECT_TRUE(SamePixels(working(), Source));
    EXPECT_TRUE(F->Image1->Marks().empty());
    EXPECT_TRUE(Unlocked());
}

TEST_F(FindTest, NothingFoundAndAFailedReadingAreTold) {
    Open();
    Find();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Kind, Kind::Simple);
    EXPECT_EQ(Messages[0].Text, QString::fromUtf8("没有找到要遮盖的内容。"));
    EXPECT_TRUE(F->Image1->Marks().empty());

    Script.Error = "没有语言数据 chi_sim";
    Find();
    ASSERT_EQ(Messages.size(), 2u);
    EXPECT_EQ(Messages[1].Kind, Kind::Error);
    EXPECT_EQ(Messages[1].Text, QString::fromUtf8("没有语言数据 chi_sim."));
    EXPECT_FALSE(TForm1Probe::WorkLeft(*F));
}

// While it reads, the window answers and shows the progress a save shows;
// a load, a stroke or Ctrl+F again drops the reading, whose end then shows
// nothing.
TEST_F(FindTest, WhatChangesThePictureDuringAReadingDropsItsResult) {
    const std::function<void()> changes[] = {
        [this] { Key(Qt::Key_Right); },
        [this] {
            Click({120, 40});
        },
        [this] { Key(Qt::Key_F, Qt::ControlModifier); },
    };
    Open();
    ThreeItems();
    for (std::size_t k = 0; k < std::size(changes); ++k) {
        SCOPED_TRACE(k);
        if (k > 0)
            Key(Qt::Key_Left);
        Script.Held = true;
        Script.Started = false;
        Key(Qt::Key_F, Qt::ControlModifier);
        Script.WaitStarted();
        ASSERT_TRUE(TForm1Probe::Reading(*F));
        if (k == 0) {
            QTest::qWait(400);
            const auto* bar = F->ScrollBox1->findChild<QProgressBar*>("SaveProgress");
            ASSERT_NE(bar, nullptr);
            EXPECT_TRUE(bar->isVisible());
            EXPECT_EQ(bar->maximum(), 120);
        }
        Key(Qt::Key_Return);
        EXPECT_TRUE(TForm1Probe::Reading(*F)) << "Enter with nothing shown keeps the reading";
        changes[k]();
        EXPECT_FALSE(TForm1Probe::Reading(*F));
        Script.Open();
        while (TForm1Probe::DroppedReadings(*F) > 0)
            QTest::qWait(20);
        TForm1Probe::FinishReading(*F);
        EXPECT_TRUE(Script.SawCancel);
        Script.SawCancel = false;
        EXPECT_TRUE(F->Image1->Marks().empty());
        EXPECT_TRUE(Messages.empty());
    }
}

// The close cancels the reading and does not wait for it to end by itself.
TEST_F(FindTest, TheCloseCancelsTheReading) {
    Open();
    Script.Endless = true;
    Key(Qt::Key_F, Qt::ControlModifier);
    Script.WaitStarted();
    F->close();
    Form.reset();
    EXPECT_TRUE(Script.SawCancel);
}

namespace {

// Three lines of DejaVu Sans at 14 pixels, black on white: an address, a
// phone number and a link, each between ordinary words; and where each
// line's text was drawn.
struct RenderedText {
    int Width = 360, Height = 110;
    std::vector<Rgb> Pixels;
    std::vector<QRect> Lines;
};

RenderedText RenderText() {
    RenderedText r;
    QImage image(r.Width, r.Height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font("DejaVu Sans");
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const char* lines[] = {"Mail anna.berg@example.com now", "Call +44 20 7946 0958 soon", "See www.example.org here"};
    for (int k = 0; k < 3; ++k) {
        const QRect at(10, 10 + 30 * k, 340, 20);
        painter.drawText(at, Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(lines[k]));
        r.Lines.push_back(at);
    }
    painter.end();
    for (int y = 0; y < r.Height; ++y)
        for (int x = 0; x < r.Width; ++x) {
            const QRgb p = image.pixel(x, y);
            r.Pixels.push_back(Rgb{static_cast<std::uint8_t>(qRed(p)), static_cast<std::uint8_t>(qGreen(p)),
                                   static_cast<std::uint8_t>(qBlue(p))});
        }
    return r;
}

} // namespace

// The window's reading is the finder's own on the picture shown: each item
// it finds is outlined, the click and Enter act on them, and the cells
// covered hold the item's glyphs.
TEST_F(FindTest, TheRealFinderOutlinesWhatItReadsInARenderedPicture) {
    TForm1::FinderSeam = nullptr;
    const RenderedText text = RenderText();
    F = &Start(WriteBmp("text.bmp", text.Width, text.Height, text.Pixels));
    F->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(F));
    Source = F->OpenDocument().SourceBitmap();
    const std::vector<FoundItem> items = FindItems(Source, FindOptions{});
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].Kind, FindKind::Email);
    EXPECT_EQ(items[1].Kind, FindKind::Phone);
    EXPECT_EQ(items[2].Kind, FindKind::Url);

    Find();
    ASSERT_EQ(F->Image1->Marks().size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        const TRect& b = items[k].Box;
        EXPECT_EQ(
            F->Image1->Marks()[k],
            (CellMark{AsQRect(RectArea(text.Width, text.Height, b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top, 8)),
                      true}));
    }
    EXPECT_TRUE(SamePixels(working(), Source));

    // The phone number off, Enter: the address and the link are covered,
    // and no dark pixel of the address is left outside their cells.
    const QRect phone = F->Image1->Marks()[1].Cells;
    Click(phone.center());
    Key(Qt::Key_Return);
    TBitmap expected = Source;
    for (std::size_t k : {0u, 2u}) {
        const TRect& b = items[k].Box;
        PaintMosaicRect(expected, b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top, 8);
    }
    EXPECT_TRUE(SamePixels(working(), expected));
    const QRect address =
        AsQRect(RectArea(text.Width, text.Height, items[0].Box.Left, items[0].Box.Top,
                         items[0].Box.Right - items[0].Box.Left, items[0].Box.Bottom - items[0].Box.Top, 8));
    const QFontMetrics metrics([] {
        QFont font("DejaVu Sans");
        font.setPixelSize(14);
        return font;
    }());
    const int left = 10 + metrics.horizontalAdvance("Mail ");
    const int right = 10 + metrics.horizontalAdvance("Mail anna.berg@example.com");
    int dark = 0;
    for (int y = text.Lines[0].top(); y <= text.Lines[0].bottom(); ++y)
        for (int x = left; x < right; ++x)
            if (PixelAt(Source, x, y).R < 128) {
                ++dark;
                EXPECT_TRUE(address.contains(x, y)) << x << ", " << y;
            }
    EXPECT_GT(dark, 200);
    EXPECT_FALSE(SamePixels(working(), Source));
    EXPECT_TRUE(Locked());
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(SamePixels(working(), Source));
    EXPECT_TRUE(Messages.empty());
}
