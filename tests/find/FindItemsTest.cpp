// The finder on pictures of text that the tests draw: what is planted is
// covered, the words beside it are not, in light and dark themes, at 11
// pixels and larger, in English and Chinese.

#include "find/FindItems.h"
#include "find/PageBands.h"
#include "find/PageImage.h"
#include "tests/find/TextPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <ostream>
#include <string>
#include <vector>

namespace {

const char* const Cjk = "Noto Sans CJK SC";

struct PlantedLine {
    const char* Control;
    FindKind Kind;
    const char* Item;
};

const std::vector<PlantedLine> EnglishLines{
    {"Tuesday", FindKind::Email, "jane.doe@example.com"}, {"Office", FindKind::Phone, "+1 (555) 123-4567"},
    {"Visa", FindKind::Card, "4111 1111 1111 1111"},      {"Account", FindKind::Iban, "DE89 3704 0044 0532 0130 00"},
    {"Docs", FindKind::Url, "https://example.org/help"},
};

// "联系" (contact), "电话" (phone), "网址" (web address), "备注" (remark).
const std::vector<PlantedLine> ChineseLines{
    {"\xE8\x81\x94\xE7\xB3\xBB", FindKind::Email, "li.na@example.cn"},
    {"\xE7\x94\xB5\xE8\xAF\x9D", FindKind::Phone, "138 0013 8000"},
    {"\xE7\xBD\x91\xE5\x9D\x80", FindKind::Url, "www.example.cn/zh"},
    {"\xE5\xA4\x87\xE6\xB3\xA8", FindKind::Card, "5555 5555 5555 4444"},
};

struct Drawn {
    TBitmap Picture;
    std::vector<TRect> Items;
    std::vector<TRect> Controls;
};

// Each line: the control word, a wide gap, the item.
Drawn DrawLines(const std::vector<PlantedLine>& Lines, bool Dark, int PixelSize, const char* Family) {
    const int lineHeight = PixelSize * 2;
    TextPicture picture(PixelSize * 26, lineHeight * static_cast<int>(Lines.size()) + PixelSize, Dark);
    Drawn drawn;
    int baseline = lineHeight;
    for (const PlantedLine& line : Lines) {
        const TextPicture::Written control = picture.Write(PixelSize, baseline, line.Control, PixelSize, Family);
        drawn.Controls.push_back(control.Ink);
        drawn.Items.push_back(picture.Write(control.End + PixelSize * 2, baseline, line.Item, PixelSize, Family).Ink);
        baseline += lineHeight;
    }
    drawn.Picture = picture.Bitmap();
    return drawn;
}

std::string Describe(const std::vector<FoundItem>& Found) {
    std::string text;
    for (const FoundItem& item : Found) {
        text += std::string(FindKindName(item.Kind)) + " " + std::to_string(item.Box.Left) + "," +
                std::to_string(item.Box.Top) + "-" + std::to_string(item.Box.Right) + "," +
                std::to_string(item.Box.Bottom) + " \"" + item.Text + "\"\n";
    }
    return text;
}

void ExpectPlantedFound(const std::vector<PlantedLine>& Lines, const Drawn& Drawn,
                        const std::vector<FoundItem>& Found) {
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        const bool covered = std::any_of(Found.begin(), Found.end(), [&](const FoundItem& Item) {
            return Item.Kind == Lines[i].Kind && Contains(Item.Box, Drawn.Items[i]);
        });
        EXPECT_TRUE(covered) << Lines[i].Item << " is not covered; found:\n" << Describe(Found);
        for (const FoundItem& item : Found)
            EXPECT_FALSE(Overlap(item.Box, Drawn.Controls[i])) << Lines[i].Control << " is covered";
    }
    for (const FoundItem& item : Found) {
        const bool planted = std::any_of(Drawn.Items.begin(), Drawn.Items.end(),
                                         [&](const TRect& Ink) { return Overlap(item.Box, Ink); });
        EXPECT_TRUE(planted) << "found what was not planted: " << Describe({item});
    }
}

struct Look {
    bool Dark;
    int PixelSize;
};

void PrintTo(const Look& Look, std::ostream* Out) {
    *Out << (Look.Dark ? "dark, " : "light, ") << Look.PixelSize << " px";
}

class PlantedItems : public testing::TestWithParam<Look> {};

TEST_P(PlantedItems, EnglishItemsAreCoveredAndTheWordsBesideThemAreNot) {
    const Drawn drawn = DrawLines(EnglishLines, GetParam().Dark, GetParam().PixelSize, "DejaVu Sans");
    const std::vector<FoundItem> found = FindItems(drawn.Picture, FindOptions{});
    ExpectPlantedFound(EnglishLines, drawn, found);
}

TEST_P(PlantedItems, ItemsAmongChineseTextAreCoveredAndTheWordsBesideThemAreNot) {
    const Drawn drawn = DrawLines(ChineseLines, GetParam().Dark, GetParam().PixelSize, Cjk);
    const std::vector<FoundItem> found = FindItems(drawn.Picture, FindOptions{});
    ExpectPlantedFound(ChineseLines, drawn, found);
}

INSTANTIATE_TEST_SUITE_P(Looks, PlantedItems,
                         testing::Values(Look{false, 11}, Look{true, 11}, Look{false, 16}, Look{true, 20}),
                         [](const testing::TestParamInfo<Look>& Info) {
                             return std::string(Info.param.Dark ? "Dark" : "Light") +
                                    std::to_string(Info.param.PixelSize) + "px";
                         });

// Every word drawn, English and Chinese, lies inside the union of the boxes
// found for kind text.
TEST(FindText, EveryWordIsCovered) {
    // "请勿外传" (do not pass on), "内部资料" (internal material).
    const std::vector<std::pair<const char*, const char*>> words{
        {"Meeting", "DejaVu Sans"},
        {"notes", "DejaVu Sans"},
        {"\xE8\xAF\xB7\xE5\x8B\xBF\xE5\xA4\x96\xE4\xBC\xA0", Cjk},
        {"budget", "DejaVu Sans"},
        {"\xE5\x86\x85\xE9\x83\xA8\xE8\xB5\x84\xE6\x96\x99", Cjk},
        {"2025", "DejaVu Sans"},
    };
    for (const bool dark : {false, true}) {
        TextPicture picture(300, 40, dark);
        std::vector<TRect> inks;
        int x = 8;
        for (const auto& [word, family] : words) {
            const TextPicture::Written written = picture.Write(x, 24, word, 11, family);
            inks.push_back(written.Ink);
            x = written.End + 8;
        }
        FindOptions options;
        options.Kinds = {FindKind::Text};
        const std::vector<FoundItem> found = FindItems(picture.Bitmap(), options);
        for (std::size_t i = 0; i < inks.size(); ++i) {
            const TRect& ink = inks[i];
            for (int y = ink.Top; y < ink.Bottom; ++y) {
                for (int px = ink.Left; px < ink.Right; ++px) {
                    const bool covered = std::any_of(found.begin(), found.end(),
                                                     [&](const FoundItem& Item) { return PtInRect(Item.Box, px, y); });
                    ASSERT_TRUE(covered) << words[i].first << " at " << px << "," << y << (dark ? " dark" : " light")
                                         << "; found:\n"
                                         << Describe(found);
                }
            }
        }
    }
}

TEST(FindItems, GivesTheTextReadAndBoxesInsideThePicture) {
    // The address touches the picture's edges: its grown box is cut there.
    TextPicture picture(150, 14, false);
    picture.Write(0, 11, "ann@example.com", 13);
    const TBitmap bitmap = picture.Bitmap();
    const std::vector<FoundItem> found = FindItems(bitmap, FindOptions{});
    ASSERT_EQ(found.size(), 1U) << Describe(found);
    EXPECT_EQ(found[0].Kind, FindKind::Email);
    EXPECT_EQ(found[0].Text, "ann@example.com");
    EXPECT_GE(found[0].Box.Left, 0);
    EXPECT_GE(found[0].Box.Top, 0);
    EXPECT_LE(found[0].Box.Right, bitmap.Width());
    EXPECT_LE(found[0].Box.Bottom, bitmap.Height());
}

TEST(FindItems, NumbersInColumnsOfOneLineStandAlone) {
    // A field's phone number and, far to its right in another pane, a card
    // number on the same row: the reader reads them as one line, but the
    // one is no part of the other.
    TextPicture picture(900, 30, false);
    picture.Write(10, 20, "+86 138 5126 0302.", 14);
    picture.Write(520, 20, "5515407037738717", 14);
    const std::vector<FoundItem> found = FindItems(picture.Bitmap(), FindOptions{});
    std::vector<std::string> texts;
    for (const FoundItem& item : found)
        texts.push_back(std::string(FindKindName(item.Kind)) + ":" + item.Text);
    EXPECT_EQ(texts, (std::vector<std::string>{"phone:+86 138 5126 0302.", "card:5515407037738717"}))
        << Describe(found);
}

TEST(FindItems, NothingToReadFindsNothing) {
    FindOptions none;
    none.Kinds = {};
    // No kind asked: the picture is not read at all, so not even missing
    // language data fails it.
    none.Languages = "no_such_language";
    TextPicture text(120, 30, false);
    text.Write(4, 20, "ann@example.com", 12);
    EXPECT_TRUE(FindItems(text.Bitmap(), none).empty());
    EXPECT_TRUE(FindItems(TBitmap(), FindOptions{}).empty());
    EXPECT_TRUE(FindItems(TextPicture(90, 40, true).Bitmap(), FindOptions{}).empty());
}

TEST(FindItems, MissingLanguageDataIsAFindError) {
    FindOptions options;
    options.Languages = "no_such_language";
    EXPECT_THROW(FindItems(TextPicture(40, 20, false).Bitmap(), options), FindError);
}

TEST(FindItems, ProgressRisesToTheHeight) {
    TextPicture picture(260, 120, false);
    for (int line = 0; line < 6; ++line)
        picture.Write(4, 18 + 18 * line, "Call 555-123-4567 about the order", 12);
    std::vector<int> told;
    const TBitmap bitmap = picture.Bitmap();
    FindItems(bitmap, FindOptions{}, [&told](int Rows) { told.push_back(Rows); });
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), bitmap.Height());
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(std::adjacent_find(told.begin(), told.end()), told.end()) << "a count told twice";
    EXPECT_GE(told.front(), 1);
}

struct Abandoned {};

TEST(FindItems, ProgressThatThrowsAbandonsTheReading) {
    TextPicture picture(260, 120, true);
    for (int line = 0; line < 6; ++line)
        picture.Write(4, 18 + 18 * line, "Mail ann@example.com or 555-123-4567", 12);
    int calls = 0;
    EXPECT_THROW(FindItems(picture.Bitmap(), FindOptions{},
                           [&calls](int) {
                               ++calls;
                               throw Abandoned{};
                           }),
                 Abandoned);
    EXPECT_EQ(calls, 1);
}

TEST(FindItems, ReadsOnSeveralThreadsAtOnce) {
    TextPicture picture(200, 40, false);
    picture.Write(4, 24, "bob@example.org 555-123-4567", 12);
    const TBitmap bitmap = picture.Bitmap();
    const std::vector<FoundItem> alone = FindItems(bitmap, FindOptions{});
    ASSERT_EQ(alone.size(), 2U) << Describe(alone);
    std::vector<std::future<std::vector<FoundItem>>> runs;
    runs.reserve(3);
    // Each thread reads a copy of its own, which shares the pixels.
    for (int i = 0; i < 3; ++i)
        runs.push_back(std::async(std::launch::async, [copy = bitmap] { return FindItems(copy, FindOptions{}); }));
    for (auto& run : runs)
        EXPECT_EQ(run.get(), alone);
}

TEST(PageBands, LongPicturesAreReadInOverlappingBands) {
    const ReadingPlan screen = PlanReading(1920, 1080);
    EXPECT_EQ(screen.Scale, 2);
    EXPECT_EQ(screen.Bands, (std::vector<PageBand>{{0, 1080, 0, 1080}}));
    // 300 wide: bands of 16000 rows, which make pages of 32000 rows.
    const ReadingPlan tall = PlanReading(300, 40000);
    EXPECT_EQ(tall.Scale, 2);
    EXPECT_EQ(tall.Bands, (std::vector<PageBand>{
                              {0, 16000, 0, 15936}, {15872, 31872, 15936, 31808}, {31744, 40000, 31808, 40000}}));
    // 1920 wide: 2^25 page pixels are 4369 rows at twice the size.
    const ReadingPlan chat = PlanReading(1920, 10000);
    ASSERT_EQ(chat.Bands.size(), 3U);
    EXPECT_EQ(chat.Bands[0].Bottom, 4369);
    EXPECT_EQ(chat.Bands[2].Bottom, 10000);
    for (std::size_t i = 1; i < chat.Bands.size(); ++i) {
        EXPECT_EQ(chat.Bands[i].Top, chat.Bands[i - 1].Bottom - BandOverlap);
        EXPECT_EQ(chat.Bands[i].KeepTop, chat.Bands[i - 1].KeepBottom);
    }
    EXPECT_EQ(PlanReading(16001, 100).Scale, 1);
    EXPECT_EQ(PlanReading(32000, 100).Bands.size(), 1U);
    EXPECT_THROW(PlanReading(32001, 10), FindError);
}

// A picture longer than one band: an address across the first band's last
// row, in the rows that two bands share, is found once, whole, and so are
// those at the top and the bottom.
TEST(FindItems, ReadsALongPictureInBands) {
    TextPicture picture(300, 16300, false);
    picture.Write(4, 20, "top@example.com", 12);
    picture.Write(4, 16004, "edge@example.com", 12);
    picture.Write(4, 16290, "end@example.com", 12);
    FindOptions options;
    options.Languages = "eng";
    const std::vector<FoundItem> found = FindItems(picture.Bitmap(), options);
    std::vector<std::string> texts;
    texts.reserve(found.size());
    for (const FoundItem& item : found)
        texts.push_back(item.Text);
    EXPECT_EQ(texts, (std::vector<std::string>{"top@example.com", "edge@example.com", "end@example.com"}))
        << Describe(found);
}

void PaintGrey(TBitmap& Picture, int X, int Y, std::uint8_t Grey) {
    std::uint8_t* p = Picture.ScanLine(Y) + 4 * static_cast<std::size_t>(X);
    p[0] = p[1] = p[2] = Grey;
}

TEST(PageImage, EveryPixelIsAsDarkAsItDiffersFromItsBackground) {
    for (const std::uint8_t background : {std::uint8_t{255}, std::uint8_t{30}}) {
        TBitmap picture(10, 9);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 10; ++x)
                PaintGrey(picture, x, y, background);
        PaintGrey(picture, 2, 3, 130);
        const PageImage page(picture, 1);
        ASSERT_EQ(page.Width(), 10);
        EXPECT_EQ(page.Bits()[3 * 10 + 2], 255 - std::abs(130 - background)) << int{background};
        EXPECT_EQ(page.Bits()[0], 255);
        EXPECT_EQ(page.Bits()[8 * 10 + 9], 255);

        const PageImage twice(picture, 2);
        EXPECT_EQ(twice.Width(), 20);
        EXPECT_EQ(twice.Height(), 18);
        EXPECT_LT(twice.Bits()[6 * 20 + 4], 200);
        EXPECT_EQ(twice.ToPicture({4, 6, 6, 8}), (TRect{2, 3, 3, 4}));
        EXPECT_EQ(twice.ToPicture({3, 5, 7, 9}), (TRect{1, 2, 4, 5}));
    }
}

TEST(PageImage, AGlyphThatFillsABlockStaysInk) {
    // A 40 x 40 picture of one background with a stroke 10 pixels wide down
    // the middle: the block of pixels 16..23 lies wholly inside the stroke,
    // and its own commonest grey is the ink's; it is still ink, as dark as
    // the stroke differs from the background around it, in both themes.
    for (const auto& [background, ink] : {std::pair<std::uint8_t, std::uint8_t>{250, 60}, {40, 220}}) {
        TBitmap picture(40, 40);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                PaintGrey(picture, x, y, x >= 15 && x < 25 ? ink : background);
        const PageImage page(picture, 1);
        for (const int x : {15, 20, 24})
            EXPECT_EQ(page.Bits()[20 * 40 + x], 255 - std::abs(ink - background)) << x << " " << int{background};
        EXPECT_EQ(page.Bits()[20 * 40 + 5], 255);
    }
}

TEST(PageImage, BoxesGrowOverTheInkBesideThem) {
    // A 30 x 16 white picture with a dark word over x 10..15, y 3..8 (a box
    // 6 high); faint ink (3 levels below white) left of it over x 3..8,
    // after a gap of one column, as a glyph the reader's box left out; a
    // dark mark at x 18, after a gap of two columns, as the next word; faint
    // ink over rows 9..12 under the word, and noise (2 levels below white)
    // over the rows above it.
    TBitmap picture(30, 16);
    const auto paint = [&picture](int X, int Y, std::uint8_t Grey) { PaintGrey(picture, X, Y, Grey); };
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 30; ++x)
            paint(x, y, 255);
    for (int y = 3; y < 9; ++y) {
        for (int x = 10; x < 16; ++x)
            paint(x, y, 40);
        for (int x = 3; x < 9; ++x)
            paint(x, y, 252);
        paint(18, y, 40);
    }
    for (int y = 9; y < 13; ++y)
        paint(12, y, 252);
    for (int y = 0; y < 3; ++y)
        paint(12, y, 253);
    const PageImage page(picture, 2);
    // Left over the gap and the faint glyph, by the box's height at most;
    // not over the wider gap to the right; down by 3 rows at most; not up
    // over the noise; never beyond the picture.
    EXPECT_EQ(page.WithInk({10, 3, 16, 9}), (TRect{4, 3, 16, 12}));
    // A box 2 high grows across by MaxInkGrowth, 3, at most.
    EXPECT_EQ(page.WithInk({11, 4, 14, 6}), (TRect{8, 3, 16, 9}));
    EXPECT_EQ(page.WithInk({-3, -3, 2, 2}), (TRect{0, 0, 2, 2}));
    EXPECT_EQ(page.WithInk({25, 14, 40, 40}), (TRect{25, 14, 30, 16}));
}

} // namespace
