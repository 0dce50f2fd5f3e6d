#pragma once

#include "graphics/RowProgress.h"
#include "graphics/TBitmap.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ByteSink;

// The four types of the save dialog, numbered as its type list.
enum class SaveType { Jpeg = 1, Bmp = 2, Png = 3, Gif = 4 };

// Every format's encoder as the save path calls it: the picture to out,
// jpegQuality counting for JPEG only, the rows encoded told to Progress. Each
// format's header says what its encoder writes and throws.
using PictureEncoder = void (*)(const TBitmap& Picture, int JpegQuality, ByteSink& Out, const RowProgress& Progress);

// One type a picture can be saved as.
struct SaveFormat {
    SaveType Type;
    // What a file of the type is named: ".jpg", ".bmp", ".png", ".gif".
    const char* Extension;
    // Another extension files of the type have (".jpeg"), or nullptr.
    const char* OtherExtension;
    // The type in words, as quilto-cli's --type takes it: "jpeg", "bmp", ...
    const char* Name;
    PictureEncoder Encode;
};

// The save types, in the order and numbering of the save dialog's type list.
extern const std::array<SaveFormat, 4> SaveFormats;

// The entry of SaveFormats for type. Throws std::invalid_argument for a
// value outside the four.
const SaveFormat& SaveFormatOf(SaveType Type);

// SaveFormatOf(type).Extension.
const char* SaveExtension(SaveType Type);

// The save type named by the extension of name (".jpg" or ".jpeg", ".bmp",
// ".png", ".gif", in any letter case); none for any other extension.
std::optional<SaveType> SaveTypeForExtension(const std::string& Name);

// Writes picture to target in the given type, whole or not at all: a
// temporary file beside the target is renamed over it only once complete
// (see AtomicFile; in a folder that cannot be written, a target that can is
// written in place once the whole picture is encoded). Throws FileError
// ("Cannot create file ...", "Stream write error") or PictureError ("JPEG
// error #%d", ...); the target is then as it was, and no temporary file is
// left. A type outside the four throws std::invalid_argument before
// anything is created. Progress hears of the rows as they are encoded; what
// it throws ends the save in the same way.
void SavePictureFile(const TBitmap& Picture, const std::string& Target, SaveType Type, int JpegQuality,
                     const RowProgress& Progress = {});

// The bytes SavePictureFile would write for picture in the given type, the
// whole file encoded before it is returned (for the clipboard and a pipe,
// which must never get part of a picture). Throws as SavePictureFile does.
std::vector<std::uint8_t> EncodePicture(const TBitmap& Picture, SaveType Type, int JpegQuality,
                                        const RowProgress& Progress = {});
