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

Bytes MakeJpeg(const JpegLayout& layout, const Bytes& app1) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(layout.width);
    cinfo.image_height = static_cast<JDIMENSION>(layout.height);
    cinfo.input_components = layout.components;
    cinfo.in_color_space = layout.components == 1 ? JCS_GRAYSCALE : layout.components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, layout.quality, TRUE);
    if (layout.progressive)
        jpeg_simple_progression(&cinfo);
    const std::vector<jpeg_scan_info> script = ScanInfo(layout.Script);
    if (!script.empty()) {
        cinfo.scan_info = script.data();
        cinfo.num_scans = static_cast<int>(script.size());
    }
    jpeg_start_compress(&cinfo, TRUE);
    if (!app1.empty())
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, app1.data(), static_cast<unsigned>(app1.size()));
    const std::size_t stride = static_cast<std::size_t>(layout.width) * static_cast<std::size_t>(layout.components);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPLE*>(layout.samples.data() + stride * cinfo.next_scanline);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes file(buffer, buffer + size);
    std::free(buffer);
    return file;
}

namespace {

void AppendPng(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void FlushPng(png_structp) {}

int AppendGif(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

struct GifMap {
    ColorMapObject* map = nullptr;
    explicit GifMap(const Bytes& table) {
        if (table.empty())
            return;
        map = GifMakeMapObject(static_cast<int>(table.size() / 3), nullptr);
        std::memcpy(map->Colors, table.data(), table.size());
    }
    ~GifMap() { GifFreeMapObject(map); }
};

void Check(int result, const char* what) {
    if (result != GIF_OK)
        throw std::runtime_error(std::string("giflib failed: ") + what);
}

void PutGifFrame(GifFileType* gif, const GifFrame& frame) {
    if (frame.transparentIndex >= 0) {
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = frame.transparentIndex;
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext), "extension");
    }
    GifMap local(frame.table);
    Check(EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced, local.map),
          "image");
    std::vector<int> order;
    const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < (frame.interlaced ? 4 : 1); ++pass)
        for (int y = frame.interlaced ? starts[pass] : 0; y < frame.height; y += frame.interlaced ? steps[pass] : 1)
            order.push_back(y);
    for (int y : order) {
        const std::uint8_t* first = frame.indices.data() + static_cast<std::size_t>(y) * frame.width;
        Bytes line(first, first + frame.width);
        Check(EGifPutLine(gif, line.data(), frame.width), "line");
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
void SetTransparency(png_structp png, png_infop info, const PngLayout& layout) {
    if (layout.colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_tRNS(png, info, layout.transparency.data(), static_cast<int>(layout.transparency.size()), nullptr);
        return;
    }
    png_color_16 colour{};
    const Bytes& t = layout.transparency;
    colour.gray = static_cast<png_uint_16>(t[0] << 8 | t[1]);
    if (t.size() >= 6) {
        colour.red = colour.gray;
        colour.green = static_cast<png_uint_16>(t[2] << 8 | t[3]);
        colour.blue = static_cast<png_uint_16>(t[4] << 8 | t[5]);
    }
    png_set_tRNS(png, info, nullptr, 0, &colour);
}

Bytes MakePng(const PngLayout& layout) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, AppendPng, FlushPng);
    png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width), static_cast<png_uint_32>(layout.height),
                 layout.bitDepth, layout.colorType, layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (std::size_t i = 0; i + 2 < layout.palette.size(); i += 3)
        palette.push_back(png_color{layout.palette[i], layout.palette[i + 1], layout.palette[i + 2]});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!layout.transparency.empty())
        SetTransparency(png, info, layout);
    if (layout.gamma != 0)
        png_set_gAMA(png, info, layout.gamma);
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    for (const Bytes& row : layout.rows)
        rows.push_back(const_cast<png_bytep>(row.data()));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes MakeGif(const GifLayout& layout) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendGif, &error);
    if (!gif)
        throw std::runtime_error("giflib cannot open a writer");
    GifMap global(layout.globalTable);
    Check(EGifPutScreenDesc(gif, layout.width, layout.height, 8, 0, global.map), "screen");
    for (const GifFrame& frame : layout.frames)
        PutGifFrame(gif, frame);
    Check(EGifCloseFile(gif, &error), "close");
    return out;
}

void FixPngCrc(Bytes& png, std::size_t offset) {
    const std::uint32_t length =
        std::uint32_t{png[offset]} << 24 | png[offset + 1] << 16 | png[offset + 2] << 8 | png[offset + 3];
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, png.data() + offset + 4, length + 4));
    std::uint8_t* at = png.data() + offset + 8 + length;
    at[0] = static_cast<std::uint8_t>(crc >> 24);
    at[1] = static_cast<std::uint8_t>(crc >> 16);
    at[2] = static_cast<std::uint8_t>(crc >> 8);
    at[3] = static_cast<std::uint8_t>(crc);
}

std::size_t Find(const Bytes& bytes, const Bytes& marker, std::size_t from) {
    for (std::size_t i = from; i + marker.size() <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, marker.data(), marker.size()) == 0)
            return i;
    return std::string::npos;
}

std::unique_ptr<PictureSource> StreamOf(Bytes Contents) {
    return std::make_unique<TestStream>(std::move(Contents));
}

TBitmap Decode(PictureKind kind, const Bytes& bytes, From Origin) {
    std::unique_ptr<TPictureDecoder> decoder = CreateDecoder(kind);
    if (Origin == From::Stream)
        decoder->LoadFromSource(StreamOf(bytes));
    else
        decoder->LoadFromMemory(bytes);
    TBitmap picture;
    decoder->AssignTo(picture);
    return picture;
}

std::string DecodeError(PictureKind kind, const Bytes& bytes, From Origin) {
    try {
        Decode(kind, bytes, Origin);
    } catch (const PictureError& e) {
        return e.what();
    }
    return "";
}

std::uint32_t Pixel(const TBitmap& picture, int x, int y) {
    const std::uint8_t* p = picture.PixelAddressForTests(x, y);
    return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}
