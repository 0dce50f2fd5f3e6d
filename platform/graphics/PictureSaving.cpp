#include "PictureSaving.h"

#include "BmpCodec.h"
#include "PictureError.h"

#include <AtomicFile.h>

#include <stdexcept>

const char* SaveExtension(SaveType type) {
    switch (type) {
    case SaveType::Jpeg:
        return ".jpg";
    case SaveType::Bmp:
        return ".bmp";
    case SaveType::Png:
        return ".png";
    case SaveType::Gif:
        return ".gif";
    }
    return "";
}

void SavePictureFile(const TBitmap& picture, const std::string& target, SaveType type, int jpegQuality) {
    if (type != SaveType::Jpeg && type != SaveType::Bmp && type != SaveType::Png && type != SaveType::Gif)
        throw std::invalid_argument("SavePictureFile: no such save type");
    AtomicFile file(target);
    switch (type) {
    case SaveType::Jpeg:
        EncodeJpeg(picture, jpegQuality, file);
        break;
    case SaveType::Bmp:
        EncodeBmp(picture, file);
        break;
    case SaveType::Png:
        EncodePng(picture, file);
        break;
    case SaveType::Gif:
        EncodeGif(picture, file);
        break;
    }
    file.Commit();
}
