#pragma once

#include <array>
#include <cstdint>

// The scale at which the picture control shows its picture: Num screen
// pixels for every Den picture pixels, along each side.
//
// Screen pixel v (from the picture's left or top edge) shows the picture
// from v * Den / Num on, so the picture pixel under it is that, rounded
// down. Enlarged, that pixel alone is shown there (nearest neighbour: at 3/2
// each picture pixel takes one or two screen pixels). Reduced, screen pixel v
// shows the average of the picture pixels from ToPicture(v) up to
// ToPicture(v + 1), the last of them cut at the picture's edge.
struct ViewScale {
    int Num = 1;
    int Den = 1;

    bool IsOne() const { return Num == Den; }
    bool Enlarges() const { return Num > Den; }

    // The picture pixel under screen pixel v (v may be negative).
    int ToPicture(int V) const { return static_cast<int>(FloorDiv(std::int64_t{V} * Den, Num)); }
    // The screen pixels that show a picture of length pixels; also the end of
    // the screen pixels that show picture pixels up to length.
    int Extent(int Length) const { return static_cast<int>(CeilDiv(std::int64_t{Length} * Num, Den)); }
    // The first screen pixel that shows picture pixel p.
    int FirstView(int P) const {
        return Num >= Den ? static_cast<int>(CeilDiv(std::int64_t{P} * Num, Den))
                          : static_cast<int>(CeilDiv((std::int64_t{P} + 1) * Num, Den)) - 1;
    }

    static std::int64_t FloorDiv(std::int64_t A, std::int64_t B) { return A >= 0 ? A / B : -((-A + B - 1) / B); }
    static std::int64_t CeilDiv(std::int64_t A, std::int64_t B) { return -FloorDiv(-A, B); }
};

// The zoom steps, smallest first.
inline constexpr std::array<ViewScale, 15> ZoomSteps{{{1, 16},
                                                      {1, 8},
                                                      {1, 6},
                                                      {1, 4},
                                                      {1, 3},
                                                      {1, 2},
                                                      {2, 3},
                                                      {1, 1},
                                                      {3, 2},
                                                      {2, 1},
                                                      {3, 1},
                                                      {4, 1},
                                                      {6, 1},
                                                      {8, 1},
                                                      {16, 1}}};
// The step of 100 %.
inline constexpr int ActualSizeStep = 7;

// The largest step at which a picture of width x height takes at most
// viewWidth x viewHeight screen pixels; the smallest step when none does.
int FittingStep(int Width, int Height, int ViewWidth, int ViewHeight);
