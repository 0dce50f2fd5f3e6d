#pragma once

#include "graphics/TEagerPictureDecoder.h"

#include "graphics/RowProgress.h"

class ByteSink;

// The PNG decoder object, reading with libpng from its source as libpng asks
// for each chunk. LoadFromSource decodes the whole file; AssignTo hands the
// picture over and cannot fail.
//
// Every standard colour type and bit depth, interlaced or not. Samples become
// 8 bits per channel: 16-bit samples keep their high byte, 1-, 2- and 4-bit
// gray levels are spread over 0..255, palette entries give their colours
// (indices past the palette give black). Transparency takes no part: an alpha
// channel and a tRNS chunk are dropped, so every pixel keeps the colour
// stored for it. No gamma or colour profile is applied; chunks other than
// IHDR, PLTE, tRNS, IDAT and IEND are skipped unread (their CRCs still
// checked). Nothing after the last row of pixels is read. The fourth byte of
// every pixel is 0.
//
// Errors (PictureError): "PNG error: <libpng's message>" for a damaged file
// ("PNG error: IHDR: CRC error", "PNG error: Not a PNG file", "PNG error: the
// file ends too early", "PNG error: PNG unsigned integer out of range" for a
// side past the format's limit of 2^31 - 1); a picture of more than
// TBitmap::MaxPixels pixels, whatever its sides; a file of known size too
// short to hold the pixels its header claims (deflate packs at most 1032
// bytes into one), refused before they are allocated; what the source throws.
class TPNGObject : public TEagerPictureDecoder {
  public:
    void LoadFromSource(std::unique_ptr<PictureSource> Source) override;
};

// The PNG encoder, which reads and throws as the JPEG encoder does (see
// JpegCodec.h). Truecolour 8-bit PNG: signature, IHDR, IDAT chunks of 65,535
// bytes (the last holds the rest), IEND and no other chunk; filter Sub on
// every row; one zlib stream at level 7 with zlib's default window and
// memory settings.
void EncodePng(const TBitmap& Picture, ByteSink& Out, const RowProgress& Progress = {});

// Which repeats deflate looks for: any (zlib's default strategy), or only
// runs of one byte (Z_RLE), which costs a third of level 1 on a photo and on
// noise and finds the flat areas of a screenshot after the Sub filter.
enum class DeflateMatches { Any, RunsOnly };

// The PNG of a copy to the clipboard, which is no saved file: the chunks,
// the filter and the pixels of EncodePng, but deflated at Level (1 to 9)
// looking for Matches, in blocks of rows, up to Threads of them at once, each primed with the 32 KiB
// of filtered rows before it and ended on a byte boundary by an empty stored
// block, so that the blocks together are one zlib stream that every PNG
// decoder reads. Progress hears, on the calling thread, of the rows of each
// block as it is written, in order. Throws as EncodePng does; whatever ends
// it early, no thread it started outlives it.
void EncodePngInBlocks(const TBitmap& Picture, ByteSink& Out, int Level, DeflateMatches Matches, int Threads,
                       const RowProgress& Progress = {});
