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
            out[x] = static_cast<std::uint8_t>((p[0] * 29 + p[1] * 150 + p[2] * 77 + 128) >> 8);
        }
    }
    return greys;
}

// The grey most pixels of the block at (Left, Top) have: the mean of those
// in the fullest of 32 bins.
int Background(const std::vector<std::uint8_t>& Greys, int Width, int Height, int Left, int Top) {
    std::array<int, 32> counts{};
    std::array<int, 32> sums{};
    const int right = std::min(Left + PageImage::BlockSize, Width);
    const int bottom = std::min(Top + PageImage::BlockSize, Height);
    for (int y = Top; y < bottom; ++y) {
        const std::uint8_t* row = Greys.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(Width);
        for (int x = Left; x < right; ++x) {
            ++counts[row[x] >> 3];
            sums[row[x] >> 3] += row[x];
        }
    }
    std::size_t fullest = 0;
    for (std::size_t bin = 1; bin < counts.size(); ++bin) {
        if (counts[bin] > counts[fullest])
            fullest = bin;
    }
    return sums[fullest] / counts[fullest];
}

// Each grey replaced by 255 less its distance from its block's background.
void Flatten(std::vector<std::uint8_t>& Greys, int Width, int Height) {
    for (int top = 0; top < Height; top += PageImage::BlockSize) {
        for (int left = 0; left < Width; left += PageImage::BlockSize) {
            const int background = Background(Greys, Width, Height, left, top);
            for (int y = top; y < std::min(top + PageImage::BlockSize, Height); ++y) {
                std::uint8_t* row = Greys.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(Width);
                for (int x = left; x < std::min(left + PageImage::BlockSize, Width); ++x)
                    row[x] = static_cast<std::uint8_t>(255 - std::abs(row[x] - background));
            }
        }
    }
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
            row[x] = static_cast<std::uint8_t>((top * (d - wy) + bottom * wy + d * d / 2) / (d * d));
        }
    }
    return out;
}

} // namespace

PageImage::PageImage(const TBitmap& Picture, int Scale) : Factor(Scale) {
    if (Picture.Empty() || Scale < 1 || Picture.Width() > MaxSide / Scale || Picture.Height() > MaxSide / Scale)
        throw std::invalid_argument("PageImage: no picture, or too large for the reader");
    PageWidth = Picture.Width() * Scale;
    PageHeight = Picture.Height() * Scale;
    Pixels = Greys(Picture);
    Flatten(Pixels, Picture.Width(), Picture.Height());
    if (Scale > 1)
        Pixels = Enlarge(Pixels, Picture.Width(), Picture.Height(), Scale);
}

TRect PageImage::ToPicture(const TRect& Box) const {
    return {Box.Left / Factor, Box.Top / Factor, (Box.Right + Factor - 1) / Factor, (Box.Bottom + Factor - 1) / Factor};
}
