#pragma once

#include "graphics/PictureSource.h"
#include "graphics/TBitmap.h"
#include "graphics/TEagerPictureDecoder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/RowProgress.h"

class ByteSink;

// Reads a Windows bitmap file from Source, which stands at the file's start,
// into a picture of 32 bits per pixel (bytes blue, green, red, fourth byte;
// rows from the top).
//
// Accepted: "BM" files with the 12-byte core header (3-byte colour-table
// entries) or an information header of 40 bytes or more (4-byte entries;
// 52, 56, 108 and 124 bytes carry the colour masks in the header, a 40-byte
// header has them in the 12 bytes after it); 1, 4 and 8 bits with a colour
// table; 16 bits (5-5-5 without masks); 24 bits; 32 bits; colour masks for
// 16 and 32 bits; RLE8 and RLE4; rows stored bottom-up (positive height) or
// top-down (negative height, uncompressed files only).
//
// Colours are exact. A masked channel of n bits with value v becomes
// (v * 255 + m / 2) / m, m = 2^n - 1: v rounded to the nearest 8-bit value,
// so an 8-bit channel keeps its value and a 5-bit one becomes
// (v * 255 + 15) / 31. A 32-bit file without masks keeps its four bytes as
// stored; every other file gets a fourth byte of 0. Pixels that an RLE file
// leaves unwritten (skipped by a delta, an early end of line or end of
// bitmap) take colour-table entry 0.
//
// The colour table ends where the pixels begin: a file that holds fewer
// entries than it claims gets the entries it holds, and a pixel whose index
// lies beyond them is an error. Uncompressed pixel data must hold every row
// in full, padding included. RLE rows may be encoded to their padded width
// (ImageMagick writes them so): pixels of a run beyond the right edge are
// dropped unread (a run never goes on to the next row), and a delta may move
// into the row's padding but not past it. RLE data ends with its
// end-of-bitmap code, or where it runs out once the top row is complete
// (every row ended, or the top row written or moved across to its right
// edge); data that runs out sooner is cut short.
//
// Reads the headers, then what they claim: the colour table, uncompressed
// rows in blocks of about 256 KB as they are converted, and RLE data whole,
// up to the end of the file but no more than the runs of the picture can
// take (4 bytes a pixel, 512 a row). Nothing after the pixels is read.
//
// No bytes at all give an empty picture. Anything else that cannot be read
// throws PictureError with a message for the user: not a bitmap, damaged
// (cut short, offsets or runs outside the file or the picture, colour index
// beyond the table), or more than TBitmap::MaxPixels pixels. Before the
// picture is allocated, its pixel count is checked against MaxPixels and,
// for uncompressed files of known size, the rows it claims against the
// bytes the file holds; rows from a stream, whose size is not known, are cut
// short when it ends. RLE data cannot be checked that way (a few bytes may
// cover any number of pixels), so an RLE file within the cap is allocated
// whole and its runs are checked as they are read.
TBitmap DecodeBmp(PictureSource& Source);
// The same for the size bytes at data.
TBitmap DecodeBmp(const std::uint8_t* Data, std::size_t Size);
inline TBitmap DecodeBmp(const std::vector<std::uint8_t>& Encoded) {
    return DecodeBmp(Encoded.data(), Encoded.size());
}

// The BMP decoder object, DecodeBmp behind the decoders' interface:
// LoadFromSource decodes the whole file; AssignTo hands the picture over and
// cannot fail.
class TBmpDecoder : public TEagerPictureDecoder {
  public:
    void LoadFromSource(std::unique_ptr<PictureSource> Source) override;
};

// Writes the picture as a 32-bit BI_RGB bitmap file: the 14-byte file header
// ("BM", file size 54 + 4 * W * H, offset 54), the 40-byte information header
// (W, positive H, 1 plane, 32 bits, compression 0, image size 4 * W * H,
// everything else 0), then the rows from the bottom up, each pixel's four
// bytes as the picture holds them. An empty picture gives the headers with
// its width and height and no pixels. The pixels go to out in blocks of many
// rows (or one row per call for very wide pictures), each block told to
// Progress once written. Throws what out and Progress throw.
void EncodeBmp(const TBitmap& Picture, ByteSink& Out, const RowProgress& Progress = {});
