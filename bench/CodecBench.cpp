// The picture codecs in memory against the libraries used plainly, the way
// their own tools use them (cjpeg's and djpeg's calls, libpng's simplified
// reader, a libpng writer with ImageMagick's settings), on one 6000 x 4000
// photo-like picture. No file is read or written on either side,
// so each ratio is the cost of our code around the library. compare.py
// divides each pair.
#include "graphics/JpegCodec.h"
#include "graphics/PictureSaving.h"
#include "graphics/PngCodec.h"
#include "graphics/TBitmap.h"

#include "files/ByteSink.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace {

constexpr int Width = 6000;
constexpr int Height = 4000;

// A smooth gradient with noise of -16..15 per channel, so the compressors
// meet detail as in a photo.
const std::vector<std::uint8_t>& Rgb() {
    static const std::vector<std::uint8_t> rgb = [] {
        std::vector<std::uint8_t> bytes(std::size_t{Width} * Height * 3);
        std::uint32_t seed = 12345;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                const int base[3] = {x * 230 / Width, (x + y) * 230 / (Width + Height), y * 230 / Height};
                for (int k = 0; k < 3; ++k) {
                    seed = seed * 1664525u + 1013904223u;
                    const int v = base[k] + 12 + static_cast<int>(seed >> 27) - 16;
                    bytes[(std::size_t(y) * Width + x) * 3 + k] = static_cast<std::uint8_t>(v < 0     ? 0
                                                                                            : v > 255 ? 255
                                                                                                      : v);
                }
            }
        return bytes;
    }();
    return rgb;
}

// The same pixels as the program holds them.
const TBitmap& Picture() {
    static const TBitmap picture = [] {
        TBitmap p(Width, Height);
        const std::uint8_t* rgb = Rgb().data();
        for (int y = 0; y < Height; ++y) {
            std::uint8_t* row = p.ScanLine(y);
            for (int x = 0; x < Width; ++x, rgb += 3) {
                row[4 * static_cast<std::size_t>(x)] = rgb[2];
                row[4 * static_cast<std::size_t>(x) + 1] = rgb[1];
                row[4 * static_cast<std::size_t>(x) + 2] = rgb[0];
            }
        }
        return p;
    }();
    return picture;
}

class CollectingSink : public ByteSink {
  public:
    void Write(const void* Data, std::size_t Size) override {
        const auto* p = static_cast<const std::uint8_t*>(Data);
        Bytes.insert(Bytes.end(), p, p + Size);
    }
    std::vector<std::uint8_t> Bytes;
};

// libjpeg compressing RGB rows from memory with cjpeg's settings for
// -dct float -quality 80 -baseline.
std::vector<std::uint8_t> PlainJpegEncode() {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = Width;
    cinfo.image_height = Height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    cinfo.dct_method = JDCT_FLOAT;
    jpeg_set_quality(&cinfo, 80, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPLE*>(Rgb().data() + std::size_t{cinfo.next_scanline} * Width * 3);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<std::uint8_t> bytes(out, out + size);
    std::free(out);
    return bytes;
}

// libpng writing RGB rows with zlib level 7 and the Sub filter, as
// ImageMagick does with png:compression-level=7 and png:compression-filter=1.
std::vector<std::uint8_t> PlainPngEncode() {
    std::vector<std::uint8_t> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &bytes,
        [](png_structp P, png_bytep Data, png_size_t N) {
            auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(P));
            out->insert(out->end(), Data, Data + N);
        },
        nullptr);
    png_set_IHDR(png, info, Width, Height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 7);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png, info);
    for (int y = 0; y < Height; ++y)
        png_write_row(png, Rgb().data() + std::size_t(y) * Width * 3);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

const std::vector<std::uint8_t>& JpegFile() {
    static const std::vector<std::uint8_t> file = PlainJpegEncode();
    return file;
}

const std::vector<std::uint8_t>& PngFile() {
    static const std::vector<std::uint8_t> file = PlainPngEncode();
    return file;
}

// Everything the benchmarks share is made before the first one runs.
[[maybe_unused]] const bool Prepared = (Picture(), JpegFile(), PngFile(), true);

void BM_SaveJpeg(benchmark::State& State) {
    for (auto _ : State) {
        CollectingSink sink;
        EncodeJpeg(Picture(), 80, sink);
        benchmark::DoNotOptimize(sink.Bytes.data());
    }
}

void BM_PlainLibjpegEncode(benchmark::State& State) {
    for (auto _ : State)
        benchmark::DoNotOptimize(PlainJpegEncode().data());
}

void BM_SavePng(benchmark::State& State) {
    for (auto _ : State) {
        CollectingSink sink;
        EncodePng(Picture(), sink);
        benchmark::DoNotOptimize(sink.Bytes.data());
    }
}

void BM_PlainLibpngEncode(benchmark::State& State) {
    for (auto _ : State)
        benchmark::DoNotOptimize(PlainPngEncode().data());
}

// The window's load of a file already in memory: the decoder's load, then
// the picture handed over.
template <class Decoder> void LoadBench(benchmark::State& State, const std::vector<std::uint8_t>& File) {
    for (auto _ : State) {
        Decoder decoder;
        decoder.LoadFromMemory(File);
        TBitmap picture;
        decoder.AssignTo(picture);
        benchmark::DoNotOptimize(picture.GatherBits());
    }
}

void BM_LoadJpeg(benchmark::State& State) {
    LoadBench<TJPEGImage>(State, JpegFile());
}

// libjpeg decoding the same bytes to RGB rows, as djpeg does, into a new
// buffer for the whole picture, as a program that shows it must.
void BM_PlainLibjpegDecode(benchmark::State& State) {
    for (auto _ : State) {
        std::vector<JSAMPLE> pixels(std::size_t{Width} * Height * 3);
        jpeg_decompress_struct cinfo{};
        jpeg_error_mgr errors{};
        cinfo.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, JpegFile().data(), JpegFile().size());
        jpeg_read_header(&cinfo, TRUE);
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = pixels.data() + std::size_t{cinfo.output_scanline} * Width * 3;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BM_LoadPng(benchmark::State& State) {
    LoadBench<TPNGObject>(State, PngFile());
}

// libpng's own reader (its simplified interface) decoding the same bytes to
// RGB into a new buffer for the whole picture.
void BM_PlainLibpngDecode(benchmark::State& State) {
    for (auto _ : State) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, PngFile().data(), PngFile().size());
        image.format = PNG_FORMAT_RGB;
        std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
        png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
}

} // namespace

BENCHMARK(BM_SaveJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLibjpegEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLibpngEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLibjpegDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLibpngDecode)->Unit(benchmark::kMillisecond);
