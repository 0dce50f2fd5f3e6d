#pragma once

#include "graphics/TPictureDecoder.h"

#include "graphics/RowProgress.h"

class ByteSink;

struct JpegDecompression;

// The JPEG decoder object, decoding with libjpeg (libjpeg-turbo) from its
// source as libjpeg asks for the bytes (see JpegSource.h).
//
// LoadFromSource reads the header; AssignTo decodes the pixels at full size
// with the library's defaults. Three-component files come out as the
// library's RGB, one-component files gray (R = G = B). Four-component files
// (CMYK, or YCCK which the library turns into CMYK) are converted to RGB
// here: with an Adobe marker the samples are taken as stored inverted, the
// way Adobe applications write them, otherwise as plain CMYK. Files with any
// other number of components are refused.
//
// A file whose first Exif APP1 segment holds an orientation tag of 2 to 8 is
// turned upright after decoding (see ExifOrientation.h); a damaged segment is
// taken as no tag, never as an error.
//
// The library's warnings are not reported: a file that ends early decodes at
// full size, the library filling what is missing. The fourth byte of every
// pixel is 0.
//
// The scans of a progressive (or multi-scan) file are checked before libjpeg
// decodes them (JpegScanCheck): from a source that can be looked ahead in (a
// file, bytes in memory) all of them at load, from a stream those read so
// far, as they are read.
//
// Errors (PictureError):
//   "JPEG error #<n>", n being libjpeg's message code (42: no bytes at all,
//     53: not a JPEG file, 51: no picture in the file), with libjpeg's own
//     text as the error's detail;
//   at load: a picture of more than TBitmap::MaxPixels pixels, a
//     progressive (or multi-scan) file whose coefficient buffer would pass
//     MaxCoefficientBytes, or more than JpegScanCheck::MaxScans scans (their
//     count named), a scan that does not go on from those before it, stray
//     bytes between the header's segments;
//   the same for what a stream holds after its header, when it is read;
//   what the source throws.
class TJPEGImage : public TPictureDecoder {
  public:
    // Largest whole-picture coefficient buffer (2 bytes per sample) that
    // libjpeg may allocate for a progressive or multi-scan file: what four
    // components at full resolution need for TBitmap::MaxPixels pixels, plus
    // the padding of their blocks to whole MCUs (under 2^22 pixels for sides
    // within the format's 65535). Any file within the pixel cap fits: three
    // components at 4:4:4 need about 1.6 GB. A small file may therefore make
    // libjpeg ask for that much, as an RLE bitmap may; that is the cap's price.
    static constexpr std::int64_t MaxCoefficientBytes =
        std::int64_t{2} * 4 * (TBitmap::MaxPixels + (std::int64_t{1} << 22));

    TJPEGImage();
    ~TJPEGImage() override;
    TJPEGImage(const TJPEGImage&) = delete;
    TJPEGImage& operator=(const TJPEGImage&) = delete;

    // Keeps Source until AssignTo has decoded the picture.
    void LoadFromSource(std::unique_ptr<PictureSource> Source) override;
    // Decodes the picture loaded last; throws std::logic_error when there is
    // none (never loaded, or handed over already).
    void AssignTo(TBitmap& Target) override;

    // The upright picture's size, from the header and the orientation tag; 0
    // before a successful load.
    int Width() const { return UprightWidth; }
    int Height() const { return UprightHeight; }

  private:
    std::unique_ptr<JpegDecompression> Decompression;
    int UprightWidth = 0;
    int UprightHeight = 0;
};

// The picture encoders read the picture through its const readers only: it
// is never changed, so they may encode a copy (a snapshot) on another thread
// while the picture it was taken of is written. Each passes on whatever
// out throws (FileError "Stream write error" for a failed write), after the
// compression library has returned, and raises EmptyPictureMessage for a
// picture without pixels (see PictureError.h). Each tells Progress of the
// rows it has encoded (see RowProgress.h) and passes on what it throws.

// Baseline JFIF through libjpeg: RGB rows from the top, jpeg_set_defaults,
// JDCT_FLOAT, jpeg_set_quality(low eight bits of jpegQuality, force baseline),
// which counts 0 as 1 and values above 100 as 100. A libjpeg error throws
// PictureError "JPEG error #<libjpeg message number>".
void EncodeJpeg(const TBitmap& Picture, int JpegQuality, ByteSink& Out, const RowProgress& Progress = {});
