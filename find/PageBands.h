#pragma once

#include <vector>

// The bands of rows in which a picture is read, so that a long screenshot
// (a whole chat scrolled through) is read in pages the reader can take,
// each at most MaxPagePixels once enlarged: rows Top..Bottom-1 are read,
// and the words whose middle lies in rows KeepTop..KeepBottom-1 are kept.
// Bands overlap by Overlap rows, and each keeps the words of its half of
// the overlap, so a line cut at one band's edge is read whole by the next.
struct PageBand {
    int Top = 0;
    int Bottom = 0;
    int KeepTop = 0;
    int KeepBottom = 0;
    bool operator==(const PageBand&) const = default;
};

struct ReadingPlan {
    // How many times the bands are enlarged (see FindItems).
    int Scale = 1;
    std::vector<PageBand> Bands;
};

inline constexpr int MaxPagePixels = 1 << 25;
inline constexpr int BandOverlap = 128;

// The plan for a non-empty picture of Width x Height: enlarged twice where
// the page stays within the reader's side (PageImage::MaxSide), one band
// when the whole page stays within MaxPagePixels. Throws FindError for a
// picture wider than the reader's side.
ReadingPlan PlanReading(int Width, int Height);
