#pragma once

#include "TBitmap.h"

#include <string>

class ByteSink;

// The four types of the save dialog, numbered as its type list.
enum class SaveType { Jpeg = 1, Bmp = 2, Png = 3, Gif = 4 };

// ".jpg", ".bmp", ".png" or ".gif".
const char* SaveExtension(SaveType type);

// Baseline JFIF through libjpeg: RGB rows from the top, jpeg_set_defaults,
// JDCT_FLOAT, jpeg_set_quality(low eight bits of jpegQuality, force baseline).
void EncodeJpeg(const TBitmap& picture, int jpegQuality, ByteSink& out);
// Truecolour 8-bit PNG: IHDR, IDAT chunks of 65,535 bytes, IEND; filter Sub
// on every row; zlib level 7.
void EncodePng(const TBitmap& picture, ByteSink& out);
// GIF87a with one image mapped to the 216-colour cube, 256-entry local table.
void EncodeGif(const TBitmap& picture, ByteSink& out);

// Writes picture to target in the given type, whole or not at all: a
// temporary file beside the target is renamed over it only once complete.
// Throws FileError ("Cannot create file ...", "Stream write error") or
// PictureError ("JPEG error #%d", ...); the target is then as it was.
void SavePictureFile(const TBitmap& picture, const std::string& target, SaveType type, int jpegQuality);
