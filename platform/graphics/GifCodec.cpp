#include "graphics/GifCodec.h"

#include "graphics/PictureError.h"
#include "graphics/PictureLimits.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include <gif_lib.h>

namespace {

struct Input {
    PictureSource* Source = nullptr;
    // What the source threw, raised again once giflib has returned.
    std::exception_ptr Failure;
};

// giflib's read callback: up to length bytes from the source; fewer bytes
// than asked (at the end, or when the source throws, which in then keeps)
// make giflib report a read failure.
int ReadInput(GifFileType* Gif, GifByteType* Out, int Length) noexcept {
    auto* in = static_cast<Input*>(Gif->UserData);
    try {
        return static_cast<int>(in->Source->Read(Out, static_cast<std::size_t>(std::max(Length, 0))));
    } catch (...) {
        in->Failure = std::current_exception();
        return 0;
    }
}

struct GifCloser {
    void operator()(GifFileType* Gif) const {
        int error = 0;
        DGifCloseFile(Gif, &error);
    }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

// Throws what the source of In threw, else giflib's error of that code.
[[noreturn]] void Fail(const Input& In, int Code) {
    if (In.Failure)
        std::rethrow_exception(In.Failure);
    if (Code == D_GIF_ERR_READ_FAILED || Code == D_GIF_ERR_EOF_TOO_SOON)
        throw PictureError("GIF error: the file ends too early");
    const char* text = GifErrorString(Code);
    throw PictureError(std::string("GIF error: ") + (text ? text : "unknown error " + std::to_string(Code)));
}

void Check(GifFileType* Gif, int Result) {
    if (Result == GIF_ERROR)
        Fail(*static_cast<const Input*>(Gif->UserData), Gif->Error);
}

void SkipExtension(GifFileType* Gif) {
    int code = 0;
    GifByteType* block = nullptr;
    Check(Gif, DGifGetExtension(Gif, &code, &block));
    while (block)
        Check(Gif, DGifGetExtensionNext(Gif, &block));
}

using Palette = std::array<std::array<std::uint8_t, 4>, 256>;

// Blue, green, red, 0 for every index; those past the table's end take its
// first colour.
Palette MakePalette(const ColorMapObject& Map) {
    Palette palette{};
    const int count = std::clamp(Map.ColorCount, 0, 256);
    for (int i = 0; i < 256; ++i) {
        const GifColorType& c = Map.Colors[i < count ? i : 0];
        palette[static_cast<std::size_t>(i)] = {c.Blue, c.Green, c.Red, 0};
    }
    return palette;
}

// Rows of the frame in the order the file stores them.
std::vector<int> RowOrder(int Height, bool Interlaced) {
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(Height));
    const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < (Interlaced ? 4 : 1); ++pass)
        for (int y = Interlaced ? starts[pass] : 0; y < Height; y += Interlaced ? steps[pass] : 1)
            order.push_back(y);
    return order;
}

// Makes white every pixel of Picture outside the columns Left..Left+Columns
// of the rows Top..Top+Rows, where the frame is drawn. Done after the frame,
// so that a frame cut short has cost no more than the rows it had.
void WhiteAround(TBitmap& Picture, int Left, int Top, int Columns, int Rows) {
    static constexpr std::array<std::uint8_t, 4> white{0xFF, 0xFF, 0xFF, 0x00};
    for (int y = 0; y < Picture.Height(); ++y) {
        const bool frameRow = y >= Top && y < Top + Rows;
        std::uint8_t* row = Picture.ScanLine(y);
        for (int x = 0; x < Picture.Width(); ++x)
            if (!frameRow || x < Left || x >= Left + Columns)
                std::memcpy(row + 4 * static_cast<std::size_t>(x), white.data(), white.size());
    }
}

// Colours count indices of line into row, 4 bytes a pixel.
void DrawFrameRow(const GifByteType* Line, int Count, const Palette& Colours, std::uint8_t* Row) {
    for (int x = 0; x < Count; ++x)
        std::memcpy(Row + 4 * static_cast<std::size_t>(x), Colours[Line[x]].data(), 4);
}

// Refuses a frame that the remaining bytes of a file of known size cannot
// encode: every LZW code takes at least one bit and gives at most 4096
// pixels. A stream's size is not known: its frame is cut short when it ends.
void RequireEnoughData(std::int64_t Pixels, const PictureSource& Source) {
    const std::optional<std::uint64_t> size = Source.Size();
    if (!size)
        return;
    const std::uint64_t bytesLeft = *size - std::min(*size, Source.Position());
    if (static_cast<std::uint64_t>(Pixels / 4096 / 8) > bytesLeft)
        throw PictureError("The GIF file is too short for its frame of " + std::to_string(Pixels) + " pixels");
}

// Reads the frame whose image descriptor comes next and draws it as the
// picture, or onto the white screen when its size differs (an empty picture
// when a side of the screen is 0).
TBitmap ReadFirstFrame(GifFileType* Gif, const PictureSource& Source) {
    Check(Gif, DGifGetImageDesc(Gif));
    const GifImageDesc desc = Gif->Image;
    RequirePictureSize(desc.Width, desc.Height);
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : Gif->SColorMap;
    if (!map)
        throw PictureError("The GIF file has no colour table for its first frame");
    const Palette palette = MakePalette(*map);
    RequireEnoughData(std::int64_t{desc.Width} * desc.Height, Source);

    if (Gif->SWidth == 0 || Gif->SHeight == 0)
        return TBitmap();
    TBitmap picture(Gif->SWidth, Gif->SHeight);
    if (desc.Width == 0 || desc.Height == 0) {
        WhiteAround(picture, 0, 0, 0, 0);
        return picture;
    }
    const bool whole = desc.Width == Gif->SWidth && desc.Height == Gif->SHeight;
    const int left = whole ? 0 : desc.Left;
    const int top = whole ? 0 : desc.Top;
    const int visible = std::clamp(picture.Width() - left, 0, desc.Width);
    std::vector<GifByteType> line(static_cast<std::size_t>(desc.Width));
    for (int y : RowOrder(desc.Height, desc.Interlace)) {
        Check(Gif, DGifGetLine(Gif, line.data(), desc.Width));
        if (top + y >= picture.Height() || visible == 0)
            continue;
        DrawFrameRow(line.data(), visible, palette, picture.ScanLine(top + y) + 4 * static_cast<std::size_t>(left));
    }
    if (!whole)
        WhiteAround(picture, left, top, visible, std::clamp(picture.Height() - top, 0, desc.Height));
    return picture;
}

TBitmap ReadGif(PictureSource& Source) {
    Input in{&Source, {}};
    int error = 0;
    GifFile gif(DGifOpen(&in, ReadInput, &error));
    if (!gif)
        Fail(in, error);
    RequirePictureSize(gif->SWidth, gif->SHeight);
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        Check(gif.get(), DGifGetRecordType(gif.get(), &type));
        if (type == IMAGE_DESC_RECORD_TYPE)
            return ReadFirstFrame(gif.get(), Source);
        if (type == TERMINATE_RECORD_TYPE)
            return TBitmap();
        if (type == EXTENSION_RECORD_TYPE)
            SkipExtension(gif.get());
    }
}

} // namespace

void TGIFImage::LoadFromSource(std::unique_ptr<PictureSource> Source) {
    Picture = ReadGif(*Source);
}
