#pragma once

#include "graphics/TEagerPictureDecoder.h"

#include "graphics/RowProgress.h"

class ByteSink;

// The GIF decoder object, reading with giflib record by record from its
// source. LoadFromSource decodes the first image (frame) and reads nothing
// after it; AssignTo hands the picture over and cannot fail.
//
// The frame's colours come from its local colour table, else from the global
// one; a frame with neither is refused. A pixel whose index lies past the end
// of its table takes the table's first colour. Extension blocks are skipped,
// so a transparent index shows the colour its table gives it. Interlaced
// frames are put back in row order. When the frame has the logical screen's
// width and height it is the picture; otherwise the picture has the screen's
// size, is white, and holds the frame at its position, cut at the screen's
// edges. A file whose records end (trailer) before any frame gives an empty
// picture. The fourth byte of every pixel is 0.
//
// Errors (PictureError): "GIF error: <giflib's message>" for a damaged file
// ("GIF error: the file ends too early" when it is cut short, up to the end
// of the frame's data); a screen or frame of more than TBitmap::MaxPixels
// pixels, or a frame larger than the remaining bytes of a file of known size
// could possibly encode (LZW gives at most 4096 pixels for a code of at least
// 1 bit), refused before it is allocated; what the source throws.
class TGIFImage : public TEagerPictureDecoder {
  public:
    void LoadFromSource(std::unique_ptr<PictureSource> Source) override;
};

// The GIF encoder, which reads and throws as the JPEG encoder does (see
// JpegCodec.h). GIF87a: screen without global table (packed 0x77), one image
// at 0,0 with a 256-entry local table (packed 0x87), each pixel mapped
// without dithering to the 216-colour cube, index 36r + 6g + b with level
// (value + 3) div 51; LZW minimum code size 8; no extension block. Throws
// PictureError for a side above 65535, which the format cannot hold.
void EncodeGif(const TBitmap& Picture, ByteSink& Out, const RowProgress& Progress = {});
