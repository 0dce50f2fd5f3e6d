#pragma once

#include <cstddef>
#include <cstdint>

class TBitmap;

// The orientation tag (0x0112) of an Exif APP1 segment's first image
// directory: data points at the segment's payload ("Exif\0\0", then the TIFF
// header and its directories), size bytes long. Returns 1 to 8, or 1 (as
// stored) when the payload is not Exif, is damaged or cut short anywhere on
// the way to the tag, or holds no tag or one of another type, count or value.
// Every read is checked against size.
int ExifOrientation(const std::uint8_t* Data, std::size_t Size);

// Turns a picture stored with the orientation tag orientation upright: 2
// mirrors it left to right, 3 turns it half round, 4 mirrors it top to
// bottom, 5 swaps rows and columns, 6 turns it a quarter clockwise, 7 swaps
// rows and columns across the other diagonal, 8 turns it a quarter
// anticlockwise. Pictures of 5 to 8 come out with width and height swapped.
// Any other value leaves the picture as it is.
void OrientUpright(TBitmap& Picture, int Orientation);

// True when a picture of that orientation is shown with its sides swapped.
constexpr bool SwapsSides(int Orientation) {
    return Orientation >= 5 && Orientation <= 8;
}
