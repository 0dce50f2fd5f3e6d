#pragma once

#include "graphics/TPictureDecoder.h"

#include <memory>

struct HeifRead;

// The HEIF decoder object for HEIC (HEVC) and AVIF (AV1) files, decoding with
// libheif, which reads from the source through its reader interface as far as
// it needs: the boxes that describe the file at load, the primary image's
// data when handing over. A source of known size is looked ahead in where
// libheif seeks; a stream is kept in memory as far as it has been read.
//
// LoadFromSource reads the boxes and the primary image's description;
// AssignTo decodes the primary image (thumbnails, depth and other auxiliary
// images are ignored) with its irot and imir applied as libheif applies them,
// so that the picture is upright; an EXIF orientation in the file is never
// applied on top. Samples become 8 bits per channel: 10- and 12-bit samples
// keep their high 8 bits. Transparency takes no part: an alpha image is
// dropped, so every pixel keeps the colour stored for it. No colour profile
// is applied. The fourth byte of every pixel is 0.
//
// libheif is given MaxSide as its limit: it refuses every image of the file
// (tiles, thumbnails, alpha and depth images too) with a side of more than
// MaxSide pixels, when it reads the boxes or at the latest before decoding
// that image, so that no image it decodes can pass the pixel cap.
//
// Errors (PictureError): "HEIF error: <libheif's message>" ("HEIF error: the
// file ends too early" when the data ends before what the boxes point at); at
// load, a primary image of more than TBitmap::MaxPixels pixels; what the
// source throws.
class THeifImage : public TPictureDecoder {
  public:
    static constexpr int MaxSide = 16384;

    THeifImage();
    ~THeifImage() override;
    THeifImage(const THeifImage&) = delete;
    THeifImage& operator=(const THeifImage&) = delete;

    // Keeps Source until AssignTo has decoded the picture.
    void LoadFromSource(std::unique_ptr<PictureSource> Source) override;
    // Decodes the picture loaded last; throws std::logic_error when there is
    // none (never loaded, or handed over already).
    void AssignTo(TBitmap& Target) override;

    // The upright picture's size; 0 before a successful load.
    int Width() const { return UprightWidth; }
    int Height() const { return UprightHeight; }

  private:
    std::unique_ptr<HeifRead> Read;
    int UprightWidth = 0;
    int UprightHeight = 0;
};
