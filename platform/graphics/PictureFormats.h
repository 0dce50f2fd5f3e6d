#pragma once

#include "graphics/TPictureDecoder.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class PictureKind { None, Bmp, Jpeg, Png, Gif, Webp, Heif };

// The decoder for a file name, chosen by its upper-cased ending (no dot
// needed): "BMP", "JPG" or "JPEG", "PNG", "GIF", "WEBP", and "HEIC", "HEIF"
// or "AVIF" for the HEIF decoder; None for anything else.
PictureKind DecoderKindForName(const std::string& Name);

// A new decoder object of the kind; nullptr for None.
std::unique_ptr<TPictureDecoder> CreateDecoder(PictureKind Kind);

// Decodes the file at path into picture, 32 bits per pixel, with the decoder
// its ending names: the one way the window, its dialogs' preview and
// quilto-cli read a picture file. Returns false and leaves picture unchanged
// when the ending names no decoder. Throws PictureError as the decoder does,
// leaving picture as it was.
bool LoadPictureFile(const std::string& Path, TBitmap& Picture);

// The decoder for a picture held in memory, chosen by its first bytes: "BM",
// the JPEG start marker, the PNG signature, "GIF8", "RIFF" with "WEBP" at 8,
// an "ftyp" box whose major brand is one of HEIF's or AVIF's (heic, heix,
// heim, heis, hevc, hevx, mif1, msf1, mif2, avif, avis); None for anything
// else.
PictureKind DecoderKindForContents(const std::vector<std::uint8_t>& Bytes);

// Decodes the picture that Source holds from where it stands (standard
// input, the clipboard's bytes) into Picture, 32 bits per pixel, with the
// decoder its first bytes name (looked at without being read, see
// DecoderKindForContents), as LoadPictureFile does a file. Returns false,
// having read nothing, and leaves Picture unchanged when they name none.
// Throws PictureError as the decoder does, leaving Picture as it was.
bool DecodePicture(std::unique_ptr<PictureSource> Source, TBitmap& Picture);
// The same for bytes held in memory (the clipboard's).
bool DecodePicture(std::vector<std::uint8_t> Bytes, TBitmap& Picture);

struct PictureSize {
    std::int64_t Width;
    std::int64_t Height;
};

// The size that the header of the picture file at path claims, read from its
// first bytes without decoding the picture (for a preview that must not
// decode a huge one). Empty when the ending names no decoder, the file is no
// regular file or cannot be read, or its header is not readable there. For a
// GIF file the logical screen's size, which is the picture's, for a WebP file
// its canvas's; for a HEIF file the upright primary image's, read by libheif
// as far as the boxes that describe it.
std::optional<PictureSize> PictureSizeFromHeader(const std::string& Path);
