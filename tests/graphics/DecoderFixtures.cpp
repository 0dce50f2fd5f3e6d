/*
 * Builds JPEG, PNG and GIF files in memory from plain layout structs, and decodes such bytes back
 * into pictures that tests can compare. Each Make function drives the format's own library through
 * its fixed call order, while a small callback or memory target collects the output in a Bytes.
 * Decode and DecodeError then run a fresh decoder over the bytes, and Pixel and SamePixels look at
 * the result. FixPngCrc and Find serve tests that damage a finished file on purpose.
 */
#include "tests/graphics/DecoderFixtures.h"

#include "tests/graphics/TestStream.h"

#include "graphics/PictureError.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace {

// Turns the script into libjpeg's own records, in the same order. component_index is a fixed array
// of four and the copy does not check, so a scan may name at most four components.
std::vector<jpeg_scan_info> ScanInfo(const std::vector<JpegScan>& Script) {
    std::vector<jpeg_scan_info> scans;
    for (const JpegScan& scan : Script) {
        jpeg_scan_info info{};
        info.comps_in_scan = static_cast<int>(scan.Components.size());
        std::copy(scan.Components.begin(), scan.Components.end(), info.component_index);
        info.Ss = scan.First;
        info.Se = scan.Last;
        info.Ah = scan.High;
        info.Al = scan.Low;
        scans.push_back(info);
    }
    return scans;
}

} // namespace

// The calls follow libjpeg's required order: destination, picture description, defaults, changes
// to the defaults, start, markers, rows, finish. The standard error manager ends the process on a
// fatal error, so a layout that libjpeg refuses does not come back as an exception.
Bytes MakeJpeg(const JpegLayout& Layout, const Bytes& App1) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(Layout.Width);
    cinfo.image_height = static_cast<JDIMENSION>(Layout.Height);
    cinfo.input_components = Layout.Components;
    cinfo.in_color_space = Layout.Components == 1 ? JCS_GRAYSCALE : Layout.Components == 3 ? JCS_RGB : JCS_CMYK;
    // The defaults depend on in_color_space, which must be set by now, and they overwrite quality
    // and scan settings, which must therefore follow.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, Layout.Quality, TRUE);
    if (Layout.Progressive)
        jpeg_simple_progression(&cinfo);
    // cinfo keeps only a pointer to these records, so the vector has to live until
    // jpeg_finish_compress. A script that is not empty replaces the standard progression, whatever
    // Progressive says.
    const std::vector<jpeg_scan_info> script = ScanInfo(Layout.Script);
    if (!script.empty()) {
        cinfo.scan_info = script.data();
        cinfo.num_scans = static_cast<int>(script.size());
    }
    jpeg_start_compress(&cinfo, TRUE);
    // libjpeg takes extra markers only between the start and the first row of samples.
    if (!App1.empty())
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, App1.data(), static_cast<unsigned>(App1.size()));
    const std::size_t stride = static_cast<std::size_t>(Layout.Width) * static_cast<std::size_t>(Layout.Components);
    while (cinfo.next_scanline < cinfo.image_height) {
        // jpeg_write_scanlines advances next_scanline itself, which both ends the loop and selects
        // the next row. Samples must hold stride * Height bytes.
        JSAMPROW row = const_cast<JSAMPLE*>(Layout.Samples.data() + stride * cinfo.next_scanline);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes file(buffer, buffer + size);
    // jpeg_mem_dest allocated the buffer with malloc and leaves it to the caller; destroying cinfo
    // does not free it.
    std::free(buffer);
    return file;
}

namespace {

void AppendPng(png_structp Png, png_bytep Data, png_size_t Length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(Png));
    out->insert(out->end(), Data, Data + Length);
}

void FlushPng(png_structp) {}

// giflib takes any returned count other than Length as a failed write.
int AppendGif(GifFileType* Gif, const GifByteType* Data, int Length) {
    auto* out = static_cast<Bytes*>(Gif->UserData);
    out->insert(out->end(), Data, Data + Length);
    return Length;
}

// Owns a giflib colour map for one scope. An empty table leaves Map null, which makes giflib write
// no table and is also accepted by GifFreeMapObject. The copy relies on GifColorType being three
// plain bytes, in the same r, g, b order as the table.
struct GifMap {
    ColorMapObject* Map = nullptr;
    explicit GifMap(const Bytes& Table) {
        if (Table.empty())
            return;
        Map = GifMakeMapObject(static_cast<int>(Table.size() / 3), nullptr);
        std::memcpy(Map->Colors, Table.data(), Table.size());
    }
    ~GifMap() { GifFreeMapObject(Map); }
};

void Check(int Result, const char* What) {
    if (Result != GIF_OK)
        throw std::runtime_error(std::string("giflib failed: ") + What);
}

// Writes one frame to an open writer, after the screen descriptor. The graphic control extension
// applies to the image that follows it, so it has to go out before the image descriptor.
void PutGifFrame(GifFileType* Gif, const GifFrame& Frame) {
    if (Frame.TransparentIndex >= 0) {
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = Frame.TransparentIndex;
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        Check(EGifPutExtension(Gif, GRAPHICS_EXT_FUNC_CODE, 4, ext), "extension");
    }
    GifMap local(Frame.Table);
    Check(EGifPutImageDesc(Gif, Frame.Left, Frame.Top, Frame.Width, Frame.Height, Frame.Interlaced, local.Map),
          "image");
    std::vector<int> order;
    // Each interlace pass has a first row and a step. For a height of 10 the passes give 0, 8,
    // then 4, then 2, 6, then 1, 3, 5, 7, 9. Indices stays in top-down order; only the order of
    // writing changes.
    const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < (Frame.Interlaced ? 4 : 1); ++pass)
        for (int y = Frame.Interlaced ? starts[pass] : 0; y < Frame.Height; y += Frame.Interlaced ? steps[pass] : 1)
            order.push_back(y);
    for (int y : order) {
        const std::uint8_t* first = Frame.Indices.data() + static_cast<std::size_t>(y) * Frame.Width;
        // EGifPutLine wants a writable row, so it gets a copy and the layout stays untouched.
        Bytes line(first, first + Frame.Width);
        Check(EGifPutLine(Gif, line.data(), Frame.Width), "line");
    }
}

} // namespace

const std::vector<std::pair<int, int>>& PngColourKinds() {
    static const std::vector<std::pair<int, int>> kinds = {
        {PNG_COLOR_TYPE_GRAY, 1},        {PNG_COLOR_TYPE_GRAY, 2},      {PNG_COLOR_TYPE_GRAY, 4},
        {PNG_COLOR_TYPE_GRAY, 8},        {PNG_COLOR_TYPE_GRAY, 16},     {PNG_COLOR_TYPE_RGB, 8},
        {PNG_COLOR_TYPE_RGB, 16},        {PNG_COLOR_TYPE_PALETTE, 1},   {PNG_COLOR_TYPE_PALETTE, 2},
        {PNG_COLOR_TYPE_PALETTE, 4},     {PNG_COLOR_TYPE_PALETTE, 8},   {PNG_COLOR_TYPE_GRAY_ALPHA, 8},
        {PNG_COLOR_TYPE_GRAY_ALPHA, 16}, {PNG_COLOR_TYPE_RGB_ALPHA, 8}, {PNG_COLOR_TYPE_RGB_ALPHA, 16},
    };
    return kinds;
}

// The layout's tRNS chunk: palette alphas, or the one transparent colour.
void SetTransparency(png_structp Png, png_infop Info, const PngLayout& Layout) {
    if (Layout.ColorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_tRNS(Png, Info, Layout.Transparency.data(), static_cast<int>(Layout.Transparency.size()), nullptr);
        return;
    }
    png_color_16 colour{};
    const Bytes& t = Layout.Transparency;
    // Samples are stored high byte first, so 0x12, 0x34 becomes 0x1234. A gray key has two bytes
    // and a colour key six; with six, the first pair is red rather than gray. At least two bytes
    // must be present.
    colour.gray = static_cast<png_uint_16>(t[0] << 8 | t[1]);
    if (t.size() >= 6) {
        colour.red = colour.gray;
        colour.green = static_cast<png_uint_16>(t[2] << 8 | t[3]);
        colour.blue = static_cast<png_uint_16>(t[4] << 8 | t[5]);
    }
    png_set_tRNS(Png, Info, nullptr, 0, &colour);
}

// Everything that belongs in front of the pixels is set on info first, since png_write_info writes
// those chunks out. No error handler or setjmp is installed, so a layout that libpng rejects ends
// the process.
Bytes MakePng(const PngLayout& Layout) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, AppendPng, FlushPng);
    png_set_IHDR(png, info, static_cast<png_uint_32>(Layout.Width), static_cast<png_uint_32>(Layout.Height),
                 Layout.BitDepth, Layout.ColorType, Layout.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // A trailing group of fewer than three bytes is dropped.
    for (std::size_t i = 0; i + 2 < Layout.Palette.size(); i += 3)
        palette.push_back(png_color{Layout.Palette[i], Layout.Palette[i + 1], Layout.Palette[i + 2]});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!Layout.Transparency.empty())
        SetTransparency(png, info, Layout);
    if (Layout.Gamma != 0)
        png_set_gAMA(png, info, Layout.Gamma);
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    for (const Bytes& row : Layout.Rows)
        rows.push_back(const_cast<png_bytep>(row.data()));
    // Reads one pointer for each row of the declared height, so Rows must have Height entries.
    // libpng splits the full rows into the Adam7 passes itself.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes MakeGif(const GifLayout& Layout) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendGif, &error);
    if (!gif)
        throw std::runtime_error("giflib cannot open a writer");
    GifMap global(Layout.GlobalTable);
    Check(EGifPutScreenDesc(gif, Layout.Width, Layout.Height, 8, 0, global.Map), "screen");
    for (const GifFrame& frame : Layout.Frames)
        PutGifFrame(gif, frame);
    // Closing writes the GIF trailer, so out is a complete file only after this call.
    Check(EGifCloseFile(gif, &error), "close");
    return out;
}

// A chunk is a 4-byte length, a 4-byte type, the data and the CRC, which covers type and data but
// not the length. For an IHDR at offset 8 with 13 data bytes, the sum runs over 17 bytes from
// offset 12 and is stored at 29. The length is read from the file, so it must be right before the
// call.
void FixPngCrc(Bytes& Png, std::size_t Offset) {
    const std::uint32_t length =
        std::uint32_t{Png[Offset]} << 24 | Png[Offset + 1] << 16 | Png[Offset + 2] << 8 | Png[Offset + 3];
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, Png.data() + Offset + 4, length + 4));
    std::uint8_t* at = Png.data() + Offset + 8 + length;
    at[0] = static_cast<std::uint8_t>(crc >> 24);
    at[1] = static_cast<std::uint8_t>(crc >> 16);
    at[2] = static_cast<std::uint8_t>(crc >> 8);
    at[3] = static_cast<std::uint8_t>(crc);
}

std::size_t Find(const Bytes& Content, const Bytes& Marker, std::size_t From) {
    // Adding the marker's size to i, rather than subtracting it from the content's, keeps the
    // unsigned test right when the content is shorter than the marker.
    for (std::size_t i = From; i + Marker.size() <= Content.size(); ++i)
        if (std::memcmp(Content.data() + i, Marker.data(), Marker.size()) == 0)
            return i;
    return std::string::npos;
}

std::unique_ptr<PictureSource> StreamOf(Bytes Contents) {
    return std::make_unique<TestStream>(std::move(Contents));
}

TBitmap Decode(PictureKind Kind, const Bytes& Content, From Origin) {
    std::unique_ptr<TPictureDecoder> decoder = CreateDecoder(Kind);
    if (Origin == From::Stream)
        decoder->LoadFromSource(StreamOf(Content));
    else
        decoder->LoadFromMemory(Content);
    TBitmap picture;
    decoder->AssignTo(picture);
    return picture;
}

// Only a PictureError becomes text; any other exception goes on to the test and fails it there.
// Errors from loading and from AssignTo are both caught.
std::string DecodeError(PictureKind Kind, const Bytes& Content, From Origin) {
    try {
        Decode(Kind, Content, Origin);
    } catch (const PictureError& e) {
        return e.what();
    }
    return "";
}

// The bytes lie in memory as blue, green, red, fourth, so 1, 2, 3, 0 reads as 0x00030201.
std::uint32_t Pixel(const TBitmap& Picture, int X, int Y) {
    const std::uint8_t* p = Picture.PixelAddressForTests(X, Y);
    return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

// The fourth byte counts too: pictures with equal colours but different fourth bytes are not the
// same. Sizes are compared first, so the loops stay inside both pictures.
bool SamePixels(const TBitmap& One, const TBitmap& Other) {
    if (One.Width() != Other.Width() || One.Height() != Other.Height())
        return false;
    for (int y = 0; y < One.Height(); ++y)
        for (int x = 0; x < One.Width(); ++x)
            if (Pixel(One, x, y) != Pixel(Other, x, y))
                return false;
    return true;
}
