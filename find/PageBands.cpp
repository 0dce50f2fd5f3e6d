#include "find/PageBands.h"

#include "find/FindItems.h"
#include "find/PageImage.h"

#include <algorithm>
#include <cstdint>

namespace {

// The rows of a band at Scale: within the reader's side and MaxPagePixels,
// and never so few that the overlap would be most of it.
int BandRows(int Width, int Scale) {
    const std::int64_t byPixels = MaxPagePixels / (static_cast<std::int64_t>(Width) * Scale * Scale);
    const std::int64_t fewest = std::int64_t{4} * BandOverlap;
    return static_cast<int>(std::max(std::min<std::int64_t>(byPixels, PageImage::MaxSide / Scale), fewest));
}

} // namespace

ReadingPlan PlanReading(int Width, int Height) {
    if (Width > PageImage::MaxSide)
        throw FindError("the picture is too wide to read its text (more than " + std::to_string(PageImage::MaxSide) +
                        " pixels)");
    ReadingPlan plan;
    plan.Scale = Width <= PageImage::MaxSide / 2 && BandRows(Width, 2) > 4 * BandOverlap ? 2 : 1;
    const int rows = BandRows(Width, plan.Scale);
    if (Height <= rows) {
        plan.Bands.push_back({0, Height, 0, Height});
        return plan;
    }
    for (int top = 0;; top += rows - BandOverlap) {
        PageBand band{top, std::min(top + rows, Height), top == 0 ? 0 : top + BandOverlap / 2, 0};
        const bool last = band.Bottom == Height;
        band.KeepBottom = last ? Height : band.Bottom - BandOverlap / 2;
        plan.Bands.push_back(band);
        if (last)
            return plan;
    }
}
