#pragma once

#include "document/MosaicBrush.h"
#include "graphics/TBitmap.h"

#include <cstdint>
#include <vector>

// A picture made ready for the reader: one grey byte a pixel, enlarged Scale
// times, in which every pixel is as dark as it differs from the background
// around it. The background of each block of BlockSize x BlockSize pixels of
// the picture is the grey that most of its pixels have; so text is dark on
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
    const std::uint8_t* Bits() const { return Pixels.data(); }
    // A box of the page in the picture's pixels: every picture pixel that
    // the box touches.
    TRect ToPicture(const TRect& Box) const;

  private:
    int PageWidth = 0;
    int PageHeight = 0;
    int Factor = 1;
    std::vector<std::uint8_t> Pixels;
};
