#include "graphics/GifCodec.h"

#include "graphics/PictureError.h"
#include "graphics/PictureLimits.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include <gif_lib.h>

namespace {

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

// giflib's read callback: copies what is left, up to length bytes; fewer
// bytes than asked make giflib report a read failure.
int ReadInput(GifFileType* gif, GifByteType* out, int length) {
    auto* in = static_cast<Input*>(gif->UserData);
    const std::size_t n = std::min(static_cast<std::size_t>(std::max(length, 0)), in->size - in->pos);
    if (n > 0)
        std::memcpy(out, in->data + in->pos, n);
    in->pos += n;
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

[[noreturn]] void Fail(int code) {
    if (code == D_GIF_ERR_READ_FAILED || code == D_GIF_ERR_EOF_TOO_SOON)
        throw PictureError("GIF error: the file ends too early");
    const char* text = GifErrorString(code);
    throw PictureError(std::string("GIF error: ") + (text ? text : "unknown error " + std::to_string(code)));
}

void Check(GifFileType* gif, int result) {
    if (result == GIF_ERROR)
        Fail(gif->Error);
}

void SkipExtension(GifFileType* gif) {
    int code = 0;
    GifByteType* block = nullptr;
    Check(gif, DGifGetExtension(gif, &code, &block));
    while (block)
        Check(gif, DGifGetExtensionNext(gif, &block));
}

using Palette = std::array<std::array<std::uint8_t, 4>, 256>;

// Blue, green, red, 0 for every index; those past the table's end take its
// first colour.
Palette MakePalette(const ColorMapObject& map) {
    Palette palette{};
    const int count = std::clamp(map.ColorCount, 0, 256);
    for (int i = 0; i < 256; ++i) {
        const GifColorType& c = map.Colors[i < count ? i : 0];
        palette[static_cast<std::size_t>(i)] = {c.Blue, c.Green, c.Red, 0};
    }
    return palette;
}

// Rows of the frame in the order the file stores them.
std::vector<int> RowOrder(int height, bool interlaced) {
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(height));
    const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass)
        for (int y = interlaced ? starts[pass] : 0; y < height; y += interlaced ? steps[pass] : 1)
            order.push_back(y);
    return order;
}

// A white picture, or an empty one (0 x 0) when either side is 0.
TBitmap WhitePicture(int width, int height) {
    if (width == 0 || height == 0)
        return TBitmap();
    TBitmap picture(width, height);
    static constexpr std::array<std::uint8_t, 4> white{0xFF, 0xFF, 0xFF, 0x00};
    std::uint8_t* first = picture.ScanLine(0);
    for (int x = 0; x < width; ++x)
        std::memcpy(first + 4 * static_cast<std::size_t>(x), white.data(), white.size());
    for (int y = 1; y < height; ++y)
        std::memcpy(picture.ScanLine(y), first, picture.RowBytes());
    return picture;
}

// Colours count indices of line into row, 4 bytes a pixel.
void DrawFrameRow(const GifByteType* line, int count, const Palette& palette, std::uint8_t* row) {
    for (int x = 0; x < count; ++x)
        std::memcpy(row + 4 * static_cast<std::size_t>(x), palette[line[x]].data(), 4);
}

// Refuses a frame that its remaining bytes cannot encode: every LZW code
// takes at least one bit and gives at most 4096 pixels.
void RequireEnoughData(std::int64_t pixels, std::size_t bytesLeft) {
    if (pixels / 4096 / 8 > static_cast<std::int64_t>(bytesLeft))
        throw PictureError("The GIF file is too short for its frame of " + std::to_string(pixels) + " pixels");
}

// Reads the frame whose image descriptor comes next and draws it as the
// picture, or onto the white screen when its size differs.
TBitmap ReadFirstFrame(GifFileType* gif, const Input& in) {
    Check(gif, DGifGetImageDesc(gif));
    const GifImageDesc desc = gif->Image;
    RequirePictureSize(desc.Width, desc.Height);
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map)
        throw PictureError("The GIF file has no colour table for its first frame");
    const Palette palette = MakePalette(*map);
    RequireEnoughData(std::int64_t{desc.Width} * desc.Height, in.size - in.pos);

    const bool whole = desc.Width == gif->SWidth && desc.Height == gif->SHeight;
    TBitmap picture = WhitePicture(gif->SWidth, gif->SHeight);
    if (picture.Empty() || desc.Width == 0 || desc.Height == 0)
        return picture;
    const int left = whole ? 0 : desc.Left;
    const int top = whole ? 0 : desc.Top;
    const int visible = std::clamp(picture.Width() - left, 0, desc.Width);
    std::vector<GifByteType> line(static_cast<std::size_t>(desc.Width));
    for (int y : RowOrder(desc.Height, desc.Interlace)) {
        Check(gif, DGifGetLine(gif, line.data(), desc.Width));
        if (top + y >= picture.Height() || visible == 0)
            continue;
        DrawFrameRow(line.data(), visible, palette, picture.ScanLine(top + y) + 4 * static_cast<std::size_t>(left));
    }
    return picture;
}

TBitmap ReadGif(const std::vector<std::uint8_t>& bytes) {
    Input in{bytes.data(), bytes.size(), 0};
    int error = 0;
    GifFile gif(DGifOpen(&in, ReadInput, &error));
    if (!gif)
        Fail(error);
    RequirePictureSize(gif->SWidth, gif->SHeight);
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        Check(gif.get(), DGifGetRecordType(gif.get(), &type));
        if (type == IMAGE_DESC_RECORD_TYPE)
            return ReadFirstFrame(gif.get(), in);
        if (type == TERMINATE_RECORD_TYPE)
            return TBitmap();
        if (type == EXTENSION_RECORD_TYPE)
            SkipExtension(gif.get());
    }
}

} // namespace

void TGIFImage::LoadFromMemory(std::vector<std::uint8_t> bytes) {
    picture = ReadGif(bytes);
}
