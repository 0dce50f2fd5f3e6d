#pragma once

#include "TBitmap.h"

#include <string>

class ByteSink;

// The four types of the save dialog, numbered as its type list.
enum class SaveType { Jpeg = 1, Bmp = 2, Png = 3, Gif = 4 };

// ".jpg", ".bmp", ".png" or ".gif".
const char* SaveExtension(SaveType type);

// What the JPEG, PNG and GIF writers raise for a picture without pixels
// (width or height 0): none of these formats holds such a picture in a
// form that readers accept.
inline constexpr const char* EmptyPictureMessage = "Cannot save an empty picture";

// The encoders read the picture through ConstScanLine only: it is neither
// changed nor given a pixel store of its own. Each passes on whatever out
// throws (FileError "Stream write error" for a failed write), after the
// compression library has returned.

// Baseline JFIF through libjpeg: RGB rows from the top, jpeg_set_defaults,
// JDCT_FLOAT, jpeg_set_quality(low eight bits of jpegQuality, force baseline),
// which counts 0 as 1 and values above 100 as 100. A libjpeg error throws
// PictureError "JPEG error #<libjpeg message number>".
void EncodeJpeg(const TBitmap& picture, int jpegQuality, ByteSink& out);
// Truecolour 8-bit PNG: signature, IHDR, IDAT chunks of 65,535 bytes (the
// last holds the rest), IEND and no other chunk; filter Sub on every row; one
// zlib stream at level 7 with zlib's default window and memory settings.
void EncodePng(const TBitmap& picture, ByteSink& out);
// GIF87a: screen without global table (packed 0x77), one image at 0,0 with a
// 256-entry local table (packed 0x87), each pixel mapped without dithering to
// the 216-colour cube, index 36r + 6g + b with level (value + 3) div 51; LZW
// minimum code size 8; no extension block. Throws PictureError for a side
// above 65535, which the format cannot hold.
void EncodeGif(const TBitmap& picture, ByteSink& out);

// Writes picture to target in the given type, whole or not at all: a
// temporary file beside the target is renamed over it only once complete.
// Throws FileError ("Cannot create file ...", "Stream write error") or
// PictureError ("JPEG error #%d", ...); the target is then as it was, and
// no temporary file is left. A type outside the four throws
// std::invalid_argument before anything is created.
void SavePictureFile(const TBitmap& picture, const std::string& target, SaveType type, int jpegQuality);
