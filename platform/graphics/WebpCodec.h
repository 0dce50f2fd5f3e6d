#pragma once

#include "graphics/TEagerPictureDecoder.h"

#include <cstddef>
#include <cstdint>

// The WebP decoder object, decoding with libwebp. LoadFromSource reads the
// file's RIFF header, refuses a RIFF size larger than a file of known size,
// then reads the RIFF's bytes and no more (libwebp reads whole files only;
// bytes in memory are read where they are) and decodes the first frame;
// AssignTo hands the picture over and cannot fail.
//
// Lossy and lossless files, with or without alpha. Transparency takes no
// part: the alpha channel is not decoded, so every pixel keeps the colour
// stored for it, never premultiplied. When the first frame (of an animated
// file, or a still one) covers the canvas it is the picture; otherwise the
// picture has the canvas's size, is white, and holds the frame at its
// position, its pixels as stored (not blended). Later frames, loop settings,
// colour profiles and metadata are ignored. The fourth byte of every pixel
// is 0.
//
// Errors (PictureError): "WebP error: <what libwebp reported>" ("WebP
// error: not a WebP file", "WebP error: bitstream error", "WebP error: the
// file ends too early" when the bytes end before the RIFF size or the frame's
// data); a canvas or frame of more than TBitmap::MaxPixels pixels, refused
// from the header before the rest of the file is read; a RIFF size past the
// end of a file of known size; what the source throws.
class TWebPImage : public TEagerPictureDecoder {
  public:
    void LoadFromSource(std::unique_ptr<PictureSource> Source) override;
};

// The size of the picture that the first Count bytes of a WebP file (at
// least its first chunk's header) claim: the canvas's. False when they are
// no WebP header, or too few to tell.
bool WebPHeaderSize(const std::uint8_t* Data, std::size_t Count, int& Width, int& Height);
