#pragma once

#include "document/MosaicBrush.h"
#include "graphics/TBitmap.h"

#include <cstdint>
#include <vector>

// A picture made ready for the reader: one grey byte a pixel, enlarged Scale
// times, in which every pixel is as dark as it differs from the background
// around it. The background of each block of BlockSize x BlockSize pixels of
// the picture is the grey that most pixels of it and of the eight blocks
// around it have (a glyph's stroke may fill a block); so text is dark on
// white whatever its colours, light text on a dark theme as well as dark on
// light, and one reading finds both.
class PageImage {
  public:
    static constexpr int BlockSize = 8;

    // Requires a non-empty picture and Scale >= 1 with the enlarged picture
    // within MaxSide on each side (std::invalid_argument otherwise).
    PageImage(const TBitmap& Picture, int Scale);

    // The longest side the reader takes.
    static constexpr int MaxSide = 32000;

    int Width() const { return PageWidth; }
    int Height() const { return PageHeight; }
    int Scale() const { return Factor; }
    // Row y at Bits() + y * Width().
    const std::uint8_t* Bits() const { return Factor == 1 ? Flat.data() : Pixels.data(); }
    // A box of the page in the picture's pixels: every picture pixel that
    // the box touches.
    TRect ToPicture(const TRect& Box) const;
    // Box, in the picture's pixels, cut by the picture and then grown side
    // by side over the ink beside it, the pixels that differ from their
    // background by more than InkLevels: up and down by up to MaxInkGrowth
    // rows, each holding ink, for the faint edges of glyphs that the
    // reader's boxes (made from its black and white picture) cut off; left
    // and right by up to the box's height or MaxInkGrowth, over columns of
    // ink and gaps of fewer than InkGap columns between them, for the
    // glyph or two that the reader's boxes miss at a word's ends where
    // Chinese and Latin meet ("改CH90..." boxed from its H). Gaps between
    // words are wider.
    TRect WithInk(const TRect& Box) const;
    static constexpr int MaxInkGrowth = 3;
    static constexpr int InkLevels = 2;
    static constexpr int InkGap = 2;

  private:
    bool InkInRow(int Y, int X0, int X1) const;
    bool InkInColumn(int X, int Y0, int Y1) const;
    int NextInk(int Edge, int Step, int Y0, int Y1) const;

    int PageWidth = 0;
    int PageHeight = 0;
    int Factor = 1;
    int PictureWidth = 0;
    int PictureHeight = 0;
    // The page at the picture's size, and enlarged.
    std::vector<std::uint8_t> Flat;
    std::vector<std::uint8_t> Pixels;
};
