/*
 * Turns a picture into the grey page that is read, then fits boxes found on that page back to the
 * picture. The constructor makes greys, flattens them against their local background and enlarges
 * the result, in that order, so blocks are measured in picture pixels whatever the scale. Flat
 * stays beside the enlarged Pixels because the ink tests work at the picture's size. A box of the
 * page therefore goes through ToPicture before WithInk can grow it. Nothing changes after
 * construction, as the methods are const.
 */
#include "find/PageImage.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <stdexcept>

namespace {

// The picture's greys, a byte a pixel, rows Width apart.
std::vector<std::uint8_t> Greys(const TBitmap& Picture) {
    const int width = Picture.Width();
    std::vector<std::uint8_t> greys(static_cast<std::size_t>(width) * static_cast<std::size_t>(Picture.Height()));
    std::vector<std::uint8_t> spare(Picture.RowBytes());
    for (int y = 0; y < Picture.Height(); ++y) {
        const std::uint8_t* row = Picture.ReadRow(y, spare.data());
        std::uint8_t* out = greys.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = row + 4 * static_cast<std::size_t>(x);
            // The weights add up to 256, so the shift divides by their sum and 128 rounds to
            // nearest. Three bytes of 255 give (65280 + 128) >> 8 = 255, so the result always fits
            // a byte.
            out[x] = static_cast<std::uint8_t>((p[0] * 29 + p[1] * 150 + p[2] * 77 + 128) >> 8);
        }
    }
    return greys;
}

// The background of the block at (Left, Top): the grey most pixels of the
// block and the eight around it have (the commonest grey within the
// fullest of 32 bins, so that noise spread over a few greys still finds
// it). Around a glyph's stroke that fills a whole block the background
// still holds most pixels, so the stroke stays ink.
int Background(const std::vector<std::uint8_t>& Greys, int Width, int Height, int Left, int Top) {
    std::array<int, 256> counts{};
    // The window runs one block beyond this one on each side, 24 x 24 pixels at most, and is cut
    // at the picture's edges.
    const int right = std::min(Left + 2 * PageImage::BlockSize, Width);
    const int bottom = std::min(Top + 2 * PageImage::BlockSize, Height);
    for (int y = std::max(Top - PageImage::BlockSize, 0); y < bottom; ++y) {
        const std::uint8_t* row = Greys.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(Width);
        for (int x = std::max(Left - PageImage::BlockSize, 0); x < right; ++x)
            ++counts[row[x]];
    }
    std::array<int, 32> bins{};
    for (std::size_t grey = 0; grey < counts.size(); ++grey)
        bins[grey >> 3] += counts[grey];
    // With 100 pixels of grey 240, 90 of 241 and 150 of 20, bin 30 holds 190 and beats bin 2 with
    // 150, so the answer is 240, although 20 is the commonest single grey. Ties go to the darker
    // bin or grey, as max_element returns the first.
    const std::size_t fullest = static_cast<std::size_t>(std::max_element(bins.begin(), bins.end()) - bins.begin());
    const auto first = counts.begin() + static_cast<std::ptrdiff_t>(fullest * 8);
    return static_cast<int>(std::max_element(first, first + 8) - counts.begin());
}

// Each grey replaced by 255 less its distance from its block's background.
std::vector<std::uint8_t> Flatten(const std::vector<std::uint8_t>& Greys, int Width, int Height) {
    std::vector<std::uint8_t> flat(Greys.size());
    for (int top = 0; top < Height; top += PageImage::BlockSize) {
        for (int left = 0; left < Width; left += PageImage::BlockSize) {
            const int background = Background(Greys, Width, Height, left, top);
            for (int y = top; y < std::min(top + PageImage::BlockSize, Height); ++y) {
                const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(Width);
                for (int x = left; x < std::min(left + PageImage::BlockSize, Width); ++x) {
                    const std::size_t at = row + static_cast<std::size_t>(x);
                    // The distance loses its sign here: text of 200 on 30 and text of 60 on 230
                    // both become 85. The background itself becomes 255.
                    flat[at] = static_cast<std::uint8_t>(255 - std::abs(Greys[at] - background));
                }
            }
        }
    }
    return flat;
}

// The greys enlarged Scale times, each page pixel interpolated between the
// four picture pixels around its centre.
std::vector<std::uint8_t> Enlarge(const std::vector<std::uint8_t>& Greys, int Width, int Height, int Scale) {
    const int outWidth = Width * Scale;
    const int outHeight = Height * Scale;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(outWidth) * static_cast<std::size_t>(outHeight));
    const auto at = [&](int X, int Y) {
        return static_cast<int>(
            Greys[static_cast<std::size_t>(Y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(X)]);
    };
    for (int y = 0; y < outHeight; ++y) {
        // Positions in 1/(2 Scale) of a picture pixel, from the first centre.
        const int fy = std::clamp(2 * y + 1 - Scale, 0, 2 * Scale * (Height - 1));
        const int y0 = fy / (2 * Scale);
        const int wy = fy % (2 * Scale);
        // On the last row wy is 0, so the row below has no weight, but it is still read and must
        // stay inside the picture.
        const int y1 = std::min(y0 + 1, Height - 1);
        std::uint8_t* row = out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(outWidth);
        for (int x = 0; x < outWidth; ++x) {
            const int fx = std::clamp(2 * x + 1 - Scale, 0, 2 * Scale * (Width - 1));
            const int x0 = fx / (2 * Scale);
            const int wx = fx % (2 * Scale);
            const int x1 = std::min(x0 + 1, Width - 1);
            const int d = 2 * Scale;
            const int top = at(x0, y0) * (d - wx) + at(x1, y0) * wx;
            const int bottom = at(x0, y1) * (d - wx) + at(x1, y1) * wx;
            // Both passes leave weights of d, so the sum is divided by d * d, with half of that
            // added to round. At Scale 2, 255 and 85 with wx = 1 and equal rows give (3400 + 8) /
            // 16 = 213.
            row[x] = static_cast<std::uint8_t>((top * (d - wy) + bottom * wy + d * d / 2) / (d * d));
        }
    }
    return out;
}

} // namespace

PageImage::PageImage(const TBitmap& Picture, int Scale)
    : Factor(Scale), PictureWidth(Picture.Width()), PictureHeight(Picture.Height()) {
    // Scale is tested before it divides, and the sides are compared by division so that the
    // products below cannot overflow. At Scale 2 a side may be 16000 at most.
    if (Picture.Empty() || Scale < 1 || Picture.Width() > MaxSide / Scale || Picture.Height() > MaxSide / Scale)
        throw std::invalid_argument("PageImage: no picture, or too large for the reader");
    PageWidth = Picture.Width() * Scale;
    PageHeight = Picture.Height() * Scale;
    Flat = Flatten(Greys(Picture), Picture.Width(), Picture.Height());
    // At Scale 1 Pixels stays empty and Bits hands out Flat, which saves a second copy of the
    // page.
    if (Scale > 1)
        Pixels = Enlarge(Flat, Picture.Width(), Picture.Height(), Scale);
}

// Looks at columns X0..X1-1 and checks no bounds, so the caller keeps Y and the columns inside the
// picture. A value of 252 is ink, 253 is not.
bool PageImage::InkInRow(int Y, int X0, int X1) const {
    const std::uint8_t* row = Flat.data() + static_cast<std::size_t>(Y) * static_cast<std::size_t>(PictureWidth);
    return std::any_of(row + X0, row + X1, [](std::uint8_t V) { return V < 255 - InkLevels; });
}

bool PageImage::InkInColumn(int X, int Y0, int Y1) const {
    for (int y = Y0; y < Y1; ++y) {
        if (Flat[static_cast<std::size_t>(y) * static_cast<std::size_t>(PictureWidth) + static_cast<std::size_t>(X)] <
            255 - InkLevels)
            return true;
    }
    return false;
}

// The column of ink nearest beyond Edge, up to InkGap columns (Step -1 to
// the left, 1 to the right), rows Y0..Y1-1, or Edge when there is none.
int PageImage::NextInk(int Edge, int Step, int Y0, int Y1) const {
    for (int gap = 0; gap < InkGap; ++gap) {
        // Left edges belong to the box and right edges do not, so the first column outside is Edge
        // - 1 on the left but Edge itself on the right. With Edge 20 going left, ink in column 18
        // is reached over a blank 19, but ink in 17 is not.
        const int x = Step < 0 ? Edge - 1 - gap : Edge + gap;
        if (x < 0 || x >= PictureWidth)
            break;
        if (InkInColumn(x, Y0, Y1))
            return Step < 0 ? x : x + 1;
    }
    return Edge;
}

TRect PageImage::WithInk(const TRect& Box) const {
    TRect ink{std::max(Box.Left, 0), std::max(Box.Top, 0), std::min(Box.Right, PictureWidth),
              std::min(Box.Bottom, PictureHeight)};
    if (ink.IsEmpty())
        return ink;
    const int across = std::max(MaxInkGrowth, ink.Bottom - ink.Top);
    const TRect start = ink;
    for (int step = 0; step < across; ++step) {
        // The four sides are tested against the box as it was when the step began, so the order of
        // the tests does not matter.
        const TRect before = ink;
        if (start.Left - ink.Left < across)
            ink.Left = std::max(NextInk(ink.Left, -1, before.Top, before.Bottom), start.Left - across);
        if (ink.Right - start.Right < across)
            ink.Right = std::min(NextInk(ink.Right, 1, before.Top, before.Bottom), start.Right + across);
        if (step < MaxInkGrowth && ink.Top > 0 && InkInRow(ink.Top - 1, before.Left, before.Right))
            --ink.Top;
        if (step < MaxInkGrowth && ink.Bottom < PictureHeight && InkInRow(ink.Bottom, before.Left, before.Right))
            ++ink.Bottom;
        // When no side moved, a further step would find the same, so growth ends early.
        if (ink == before)
            break;
    }
    return ink;
}

TRect PageImage::ToPicture(const TRect& Box) const {
    // Left and Top round down, Right and Bottom up: at a factor of 2, columns 3 to 7 become 1 to
    // 4.
    return {Box.Left / Factor, Box.Top / Factor, (Box.Right + Factor - 1) / Factor, (Box.Bottom + Factor - 1) / Factor};
}
