#include "document/MosaicBrush.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iostream>
#include <random>
#include <vector>

// Can a line of text covered by the brush be read back? The attacker knows
// the font, where each character stands, the grid and the rule of the fill
// (the cells' own means, or their blocks' means under a bounded noise), but
// not the secure fill's key. For each character it renders every candidate
// where that character stands, the other characters guessed as the mean of
// all candidates, fills that guess by the fill's rule with no noise, and
// takes the candidate whose cells match the painted ones best; a tie reads
// nothing.

namespace {

const char Alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int Candidates = sizeof Alphabet - 1;
constexpr int LineLength = 40;
constexpr const char* FontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

using Sums = std::array<double, 3>; // blue, green, red

// Each character stands alone in a slot of whole cells, centred, so that
// the attacker knows where it is; the line is one row of slots.
struct Layout {
    int Cell;
    int SlotWidth;  // pixels, a multiple of the cell
    int LineHeight; // pixels, a multiple of the cell
    int SlotCells() const { return SlotWidth / Cell; }
    int RowCells() const { return LineHeight / Cell; }
    int Width() const { return LineLength * SlotWidth; }
};

// Every candidate rendered in a slot: its pixels, and the sums of each of
// its cells (cells of a slot from the top, row by row).
struct Glyphs {
    Layout SlotLayout;
    std::vector<std::vector<std::uint8_t>> Pixels; // 4 bytes a pixel, as TBitmap
    std::vector<std::vector<Sums>> CellSums;
    std::vector<Sums> MeanCellSums; // of the mean of all candidates
};

// An index from an int product, which the tests keep small.
std::size_t At(int Index) {
    return static_cast<std::size_t>(Index);
}

QFont TestFont() {
    const int id = QFontDatabase::addApplicationFont(FontFile);
    EXPECT_GE(id, 0) << FontFile << " (Debian fonts-dejavu-core) is missing";
    QFont font(id >= 0 ? QFontDatabase::applicationFontFamilies(id).value(0) : QString("monospace"));
    font.setPixelSize(12);
    font.setStyleStrategy(QFont::NoSubpixelAntialias);
    return font;
}

// Candidate k, black on white, centred in a slot.
std::vector<std::uint8_t> RenderGlyph(const QFont& Font, const Layout& L, int K) {
    const QFontMetrics metrics(Font);
    QImage image(L.SlotWidth, L.LineHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(Font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint((L.SlotWidth - metrics.horizontalAdvance(QChar('M'))) / 2,
                            (L.LineHeight - metrics.height()) / 2 + metrics.ascent()),
                     QString(QChar(Alphabet[K])));
    painter.end();
    std::vector<std::uint8_t> bytes(At(L.SlotWidth * L.LineHeight * 4));
    for (int y = 0; y < L.LineHeight; ++y)
        std::memcpy(&bytes[At(y * L.SlotWidth * 4)], image.constScanLine(y), At(L.SlotWidth * 4));
    return bytes;
}

std::vector<Sums> CellSumsOf(const std::vector<std::uint8_t>& Bytes, const Layout& L) {
    std::vector<Sums> sums(At(L.SlotCells() * L.RowCells()), Sums{});
    for (int y = 0; y < L.LineHeight; ++y)
        for (int x = 0; x < L.SlotWidth; ++x)
            for (int ch = 0; ch < 3; ++ch)
                sums[At(y / L.Cell * L.SlotCells() + x / L.Cell)][ch] += Bytes[At((y * L.SlotWidth + x) * 4 + ch)];
    return sums;
}

Glyphs Render(const QFont& Font, int Cell) {
    const QFontMetrics metrics(Font);
    const auto whole = [Cell](int Pixels) { return Cell * std::max(2, (Pixels + Cell - 1) / Cell); };
    Glyphs g{{Cell, whole(metrics.horizontalAdvance(QChar('M')) + 2), whole(metrics.height() + 2)}, {}, {}, {}};
    g.MeanCellSums.assign(At(g.SlotLayout.SlotCells() * g.SlotLayout.RowCells()), Sums{});
    for (int k = 0; k < Candidates; ++k) {
        g.Pixels.push_back(RenderGlyph(Font, g.SlotLayout, k));
        g.CellSums.push_back(CellSumsOf(g.Pixels.back(), g.SlotLayout));
        for (std::size_t c = 0; c < g.MeanCellSums.size(); ++c)
            for (int ch = 0; ch < 3; ++ch)
                g.MeanCellSums[c][ch] += g.CellSums.back()[c][ch] / Candidates;
    }
    return g;
}

// The line of the characters chosen (indices into Alphabet).
TBitmap Line(const Glyphs& G, const std::vector<int>& Text) {
    const Layout& l = G.SlotLayout;
    TBitmap line(l.Width(), l.LineHeight);
    for (int k = 0; k < LineLength; ++k)
        for (int y = 0; y < l.LineHeight; ++y)
            std::memcpy(line.ScanLine(y) + At(k * l.SlotWidth * 4), &G.Pixels[At(Text[At(k)])][At(y * l.SlotWidth * 4)],
                        At(l.SlotWidth * 4));
    return line;
}

// Every cell of the line painted by dabs of brush 1, one on each cell.
TBitmap Painted(const TBitmap& Line, int Cell, const MosaicFill& Fill) {
    TBitmap painted = Line;
    const TRect client{0, 0, Line.Width(), Line.Height()};
    for (int row = 0; row * Cell < Line.Height(); ++row)
        for (int column = 0; column * Cell < Line.Width(); ++column)
            PaintMosaicCells(painted, client, column * Cell + Cell / 2 - 4, row * Cell + Cell / 2 - 4, 1, Cell, Fill);
    return painted;
}

// The attacker's picture of the line with candidate in slot k: the sums of
// its cell (column, row), the mean of all candidates in the other slots.
struct Guessed {
    const Glyphs& G;
    int K, Candidate;
    const Sums& CellSums(int Column, int Row) const {
        const int slotCells = G.SlotLayout.SlotCells();
        const std::size_t c = At(Row * slotCells + Column % slotCells);
        return Column / slotCells == K ? G.CellSums[At(Candidate)][c] : G.MeanCellSums[c];
    }
    // What the fill of kind, with no noise, makes of cell (column, row).
    Sums Filled(FillKind Kind, int Column, int Row) const {
        const Layout& l = G.SlotLayout;
        Sums sums{};
        int c0 = Column, r0 = Row, c1 = Column + 1, r1 = Row + 1; // the cells averaged
        if (Kind == FillKind::Solid)
            return sums;
        if (Kind == FillKind::Secure) {
            c0 = Column / 4 * 4, r0 = Row / 4 * 4;
            c1 = std::min(l.Width() / l.Cell, c0 + 4), r1 = std::min(l.RowCells(), r0 + 4);
        }
        for (int r = r0; r < r1; ++r)
            for (int c = c0; c < c1; ++c)
                for (int ch = 0; ch < 3; ++ch)
                    sums[ch] += CellSums(c, r)[ch];
        for (int ch = 0; ch < 3; ++ch)
            sums[ch] = std::floor(sums[ch] / ((c1 - c0) * (r1 - r0) * l.Cell * l.Cell));
        return sums;
    }
};

// The attacker's guess of the character in slot k: an index into Alphabet,
// or -1 when candidates tie. It compares the cells of the secure blocks that
// slot k meets, every cell whose colour the character can change.
int Guess(const Glyphs& G, const TBitmap& Painted, FillKind Kind, int K) {
    const Layout& l = G.SlotLayout;
    const int block = 4 * l.Cell;
    const int firstColumn = K * l.SlotWidth / block * 4;
    const int endColumn = std::min(l.Width() / l.Cell, ((K + 1) * l.SlotWidth - 1) / block * 4 + 4);
    std::vector<double> mismatch;
    for (int candidate = 0; candidate < Candidates; ++candidate) {
        const Guessed guessed{G, K, candidate};
        double total = 0;
        for (int row = 0; row < l.RowCells(); ++row)
            for (int column = firstColumn; column < endColumn; ++column) {
                const Sums model = guessed.Filled(Kind, column, row);
                const std::uint8_t* seen = Painted.PixelAddressForTests(column * l.Cell, row * l.Cell);
                for (int ch = 0; ch < 3; ++ch)
                    total += (seen[ch] - model[ch]) * (seen[ch] - model[ch]);
            }
        mismatch.push_back(total);
    }
    const auto best = std::min_element(mismatch.begin(), mismatch.end());
    return std::count(mismatch.begin(), mismatch.end(), *best) == 1 ? static_cast<int>(best - mismatch.begin()) : -1;
}

} // namespace

TEST(ReadBack, TheAverageCanBeReadTheSecureAndSolidFillsCannot) {
    const QFont font = TestFont();
    ASSERT_GE(QFontMetrics(font).height(), 12);
    ASSERT_LE(QFontMetrics(font).height(), 16);
    std::mt19937 random(2024);
    int read[3] = {0, 0, 0}, total = 0;
    for (const int cell : {4, 8, 16}) {
        const Glyphs glyphs = Render(font, cell);
        std::vector<int> text(LineLength);
        for (int& character : text)
            character = static_cast<int>(random() % Candidates);
        const TBitmap line = Line(glyphs, text);
        int readHere[3] = {0, 0, 0};
        for (const FillKind kind : {FillKind::Average, FillKind::Secure, FillKind::Solid}) {
            const TBitmap painted = Painted(line, cell, MosaicFill{kind, &line, random()});
            for (int k = 0; k < LineLength; ++k)
                readHere[static_cast<int>(kind)] +=
                    Guess(glyphs, painted, kind, k) == text[static_cast<std::size_t>(k)];
        }
        std::cout << "cell " << cell << ": read " << readHere[0] << ", " << readHere[1] << ", " << readHere[2] << " of "
                  << LineLength << " (average, secure, solid)\n";
        for (int f = 0; f < 3; ++f)
            read[f] += readHere[f];
        total += LineLength;
    }
    const double chance = static_cast<double>(total) / Candidates;
    EXPECT_GE(read[0], total * 3 / 4) << "the attack reads the average";
    EXPECT_LE(read[1], chance + 0.05 * total) << "the secure fill gives no more than chance";
    EXPECT_EQ(read[2], 0) << "the solid fill gives nothing";
}
