// Writes the seed corpus of one fuzz target: small valid files of the main
// variants of its format, made by the writers the decoder tests use (BMP
// files are laid out here byte by byte).
// Usage: fuzz_seeds bmp|jpeg|png|gif|webp|heif <folder>

#include "tests/graphics/DecoderFixtures.h"
#include "tests/graphics/ModernFixtures.h"

#include <cstdio>
#include <fstream>
#include <string>

#include <png.h>

namespace {

// Appends the lowest Bytes bytes of Value, low byte first, as BMP stores its numbers: 2835
// (0x0B13) in 4 bytes gives 13 0B 00 00. A negative side cast to unsigned keeps its two's
// complement form, so a height of -2 becomes FE FF FF FF. Bytes must not exceed 4, as a 32-bit
// unsigned cannot be shifted by 32 or more.
void Put(Bytes& Out, unsigned Value, int Bytes) {
    for (int i = 0; i < Bytes; ++i)
        Out.push_back(static_cast<std::uint8_t>(Value >> (8 * i)));
}

// Filler that depends on Size and Seed alone, so the same call gives the same bytes on each run.
// Sums are cut to their low byte: Pattern(4, 1) gives 37, 49, 63, 72.
Bytes Pattern(std::size_t Size, unsigned Seed) {
    Bytes bytes(Size);
    for (std::size_t i = 0; i < Size; ++i)
        bytes[i] = static_cast<std::uint8_t>(std::size_t{Seed} * 37 + i * 11 + (i * i) % 7);
    return bytes;
}

// A BMP file: the 40-byte information header (or the 12-byte core header),
// then extra (masks or colour table) and the pixel data as given.
Bytes Bmp(int Width, int Height, unsigned Bpp, unsigned Compression, const Bytes& Extra, const Bytes& Pixels,
          bool Core = false) {
    const unsigned headerSize = Core ? 12 : 40;
    // The pixels start after the 14-byte file header, the information header and Extra: with a
    // 40-byte header and a 16-byte colour table, at 14 + 40 + 16 = 70.
    const unsigned offset = 14 + headerSize + static_cast<unsigned>(Extra.size());
    Bytes out = {'B', 'M'};
    Put(out, offset + static_cast<unsigned>(Pixels.size()), 4);
    Put(out, 0, 4);
    Put(out, offset, 4);
    Put(out, headerSize, 4);
    // The core header has 16-bit sides and no compression field, so Compression is ignored here.
    if (Core) {
        Put(out, static_cast<unsigned>(Width), 2);
        Put(out, static_cast<unsigned>(Height), 2);
        Put(out, 1, 2);
        Put(out, Bpp, 2);
    } else {
        Put(out, static_cast<unsigned>(Width), 4);
        Put(out, static_cast<unsigned>(Height), 4);
        Put(out, 1, 2);
        Put(out, Bpp, 2);
        Put(out, Compression, 4);
        Put(out, static_cast<unsigned>(Pixels.size()), 4);
        Put(out, 2835, 4);
        Put(out, 2835, 4);
        Put(out, 0, 4);
        Put(out, 0, 4);
    }
    out.insert(out.end(), Extra.begin(), Extra.end());
    out.insert(out.end(), Pixels.begin(), Pixels.end());
    return out;
}

std::vector<Bytes> BmpSeeds() {
    // Red, green and blue masks, four bytes each, which follow the 40-byte header when the
    // compression is 3 (bit fields).
    Bytes masks565, masks888;
    for (unsigned m : {0xF800u, 0x07E0u, 0x001Fu})
        Put(masks565, m, 4);
    for (unsigned m : {0xFF0000u, 0x00FF00u, 0x0000FFu})
        Put(masks888, m, 4);
    // Uncompressed rows are padded to four bytes: the first seed's 3 pixels of 3 bytes take 12
    // bytes a row, 24 in all. Compression 1 is RLE8 and 2 is RLE4. In the first RLE8 seed, 2 1 2 2
    // is two pixels of index 1 and two of index 2, 0 0 ends the row, 0 4 copies the next four
    // indices and 0 1 ends the bitmap.
    return {
        Bmp(3, 2, 24, 0, {}, Pattern(24, 1)),
        Bmp(2, -2, 32, 0, {}, Pattern(16, 2)),
        Bmp(5, 3, 8, 0, Pattern(16, 3), {0, 1, 2, 3, 0, 0, 0, 0, 3, 2, 1, 0, 1, 0, 0, 0, 1, 1, 2, 2, 3, 0, 0, 0}),
        Bmp(5, 2, 4, 0, Pattern(64, 4), {0x01, 0x23, 0x40, 0, 0xFE, 0xDC, 0xB0, 0}),
        Bmp(9, 2, 1, 0, Pattern(8, 5), {0xA5, 0x80, 0, 0, 0x5A, 0x00, 0, 0}),
        Bmp(4, 2, 8, 1, Pattern(16, 6), {2, 1, 2, 2, 0, 0, 0, 4, 3, 2, 1, 0, 0, 1}),
        Bmp(4, 2, 4, 2, Pattern(64, 7), {4, 0x12, 0, 0, 4, 0x34, 0, 1}),
        // Rows encoded to their padded width of 8, as ImageMagick writes them.
        Bmp(5, 2, 8, 1, Pattern(16, 11), {5, 1, 3, 0, 0, 0, 0, 3, 2, 1, 0, 0, 5, 3, 0, 0, 0, 1}),
        // Runs across the right edge, a delta into the padding, no end of bitmap.
        Bmp(3, 2, 4, 2, Pattern(64, 12), {4, 0x12, 0, 2, 2, 0, 0, 0, 0, 5, 0x45, 0x12, 0x30, 0}),
        Bmp(2, 2, 16, 3, masks565, Pattern(8, 8)),
        Bmp(2, 2, 32, 3, masks888, Pattern(16, 9)),
        Bmp(3, 2, 8, 0, Pattern(9, 10), {0, 1, 2, 0, 2, 1, 0, 0}, true),
    };
}

// An Exif APP1 payload, big-endian, whose first directory holds a date and
// the orientation tag 6 (a quarter turn clockwise).
Bytes ExifPayload() {
    return {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0,    0, 0, 8, 0, 2, 0, 0x01, 0x32, 0, 2, 0, 0, 0, 0,
            1,   0,   0,   0,   0, 0, 0,   0,   0, 1,  0x12, 0, 3, 0, 0, 0, 1, 0,    6,    0, 0, 0, 0, 0, 0};
}

std::vector<Bytes> JpegSeeds() {
    // Kept in a variable because the list uses it twice: whole, and without its last 40 bytes as a
    // file cut short. The encoded file must therefore stay at least 40 bytes long.
    Bytes baseline = MakeJpeg({16, 16, 3, Pattern(std::size_t{16} * 16 * 3, 1), false, 75});
    return {
        baseline,
        MakeJpeg({13, 7, 3, Pattern(std::size_t{13} * 7 * 3, 2), true, 90}),
        MakeJpeg({9, 9, 1, Pattern(81, 3), false, 80}),
        MakeJpeg({9, 9, 1, Pattern(81, 4), true, 80}),
        MakeJpeg({8, 8, 4, Pattern(std::size_t{8} * 8 * 4, 5), false, 90}),
        Bytes(baseline.begin(), baseline.end() - 40),
        MakeJpeg({13, 7, 3, Pattern(std::size_t{13} * 7 * 3, 6), false, 75}, ExifPayload()),
    };
}

PngLayout PngOf(int ColorType, int Depth, bool Interlaced, unsigned Seed) {
    const int channels = ColorType == PNG_COLOR_TYPE_RGB          ? 3
                         : ColorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                         : ColorType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                                                                  : 1;
    PngLayout layout{5, 3, ColorType, Depth, Interlaced, {}, {}, {}};
    // Samples are packed and the row rounded up to whole bytes: five RGB pixels at depth 8 take
    // (120 + 7) / 8 = 15 bytes, five grey ones at depth 1 take (5 + 7) / 8 = 1.
    const std::size_t rowBytes = (5u * static_cast<unsigned>(channels * Depth) + 7) / 8;
    for (unsigned y = 0; y < 3; ++y)
        layout.Rows.push_back(Pattern(rowBytes, Seed + y));
    // Three bytes for each of the 2^Depth indices, 12 at depth 2, so whatever index the pattern
    // yields has a colour.
    if (ColorType == PNG_COLOR_TYPE_PALETTE)
        layout.Palette = Pattern(3u << Depth, Seed);
    return layout;
}

std::vector<Bytes> PngSeeds() {
    std::vector<Bytes> seeds;
    unsigned seed = 0;
    for (auto [colorType, depth] : PngColourKinds()) {
        // Counted before its use, so the third, sixth, ninth and so on are interlaced; the same
        // number varies the pixels.
        ++seed;
        seeds.push_back(MakePng(PngOf(colorType, depth, seed % 3 == 0, seed)));
    }
    PngLayout transparent = PngOf(PNG_COLOR_TYPE_PALETTE, 2, false, 40);
    transparent.Transparency = {0, 128};
    seeds.push_back(MakePng(transparent));
    PngLayout gamma = PngOf(PNG_COLOR_TYPE_RGB, 8, true, 41);
    gamma.Gamma = 0.45;
    seeds.push_back(MakePng(gamma));
    return seeds;
}

std::vector<Bytes> GifSeeds() {
    const Bytes table = Pattern(12, 1);
    auto frame = [](int Left, int Top, int W, int H, bool Interlaced, Bytes Local, int Transparent) {
        Bytes indices = Pattern(static_cast<std::size_t>(W) * H, static_cast<unsigned>(W + H));
        // Indices must stay inside the table in force: the global one has 12 / 3 = 4 colours (mask
        // 3), the 6-byte local one has 2 (mask 1). Local is tested before the return below moves
        // it away.
        for (std::uint8_t& i : indices)
            i &= Local.empty() ? 3 : 1;
        return GifFrame{Left, Top, W, H, Interlaced, std::move(Local), std::move(indices), Transparent};
    };
    // The fifth file's frame reaches past its 20 x 12 canvas, to 15 + 8 = 23 across and 9 + 5 = 14
    // down; the last file has no frame.
    return {
        MakeGif({4, 4, table, {frame(0, 0, 4, 4, false, {}, -1)}}),
        MakeGif({5, 3, table, {frame(0, 0, 5, 3, false, Pattern(6, 2), -1)}}),
        MakeGif({3, 11, table, {frame(0, 0, 3, 11, true, {}, 2)}}),
        MakeGif({6, 4, table, {frame(0, 0, 6, 4, false, {}, 1), frame(1, 1, 2, 2, false, {}, -1)}}),
        MakeGif({20, 12, table, {frame(15, 9, 8, 5, false, {}, -1)}}),
        MakeGif({16, 16, table, {}}),
    };
}

std::vector<Bytes> WebpSeeds() {
    const std::uint32_t colours[4] = {0xC01020, 0x20B040, 0x3050E0, 0xF0F0F0};
    Bytes translucent = QuartersRgba(6, 4, colours);
    // Alpha is the fourth byte of a pixel, so bytes 3, 11, 19 and so on make every other pixel
    // translucent and leave its neighbours as they were.
    for (std::size_t i = 3; i < translucent.size(); i += 8)
        translucent[i] = 0x40;
    const WebpLayout frame{4, 2, QuartersRgba(4, 2, colours), true, false};
    return {
        MakeWebp({6, 4, QuartersRgba(6, 4, colours), false, false}),
        MakeWebp({5, 3, QuartersRgba(5, 3, colours), true, false}),
        MakeWebp({6, 4, translucent, false, true}),
        MakeWebp({6, 4, translucent, true, true}),
        MakeAnimatedWebp(10, 8, {{2, 4, frame}, {0, 0, frame}}),
    };
}

// None when libheif lacks an encoder: the fuzzer then starts from nothing.
std::vector<Bytes> HeifSeeds() {
    const std::uint32_t colours[4] = {0xC01020, 0x20B040, 0x3050E0, 0xF0F0F0};
    std::vector<Bytes> seeds;
    // The two codecs are tried separately, so the list holds none, three or six files.
    for (bool av1 : {false, true}) {
        if (!HaveHeifEncoder(av1))
            continue;
        seeds.push_back(MakeHeif({av1, 16, 8, Quarters(16, 8, colours), 8, 50, 1, 0, {}}));
        seeds.push_back(MakeHeif({av1, 8, 8, Quarters(8, 8, colours, 10), 10, 50, 6, 0, {}}));
        seeds.push_back(MakeHeif({av1, 24, 16, Quarters(24, 16, colours), 8, 50, 2, 8, {}}));
    }
    return seeds;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds bmp|jpeg|png|gif|webp|heif <folder>\n");
        return 2;
    }
    const std::string format = argv[1];
    std::vector<Bytes> seeds = format == "bmp"    ? BmpSeeds()
                               : format == "jpeg" ? JpegSeeds()
                               : format == "png"  ? PngSeeds()
                               : format == "gif"  ? GifSeeds()
                               : format == "webp" ? WebpSeeds()
                               : format == "heif" ? HeifSeeds()
                                                  : std::vector<Bytes>{};
    // An empty list means an unknown format, except for heif, where it is a valid result: no file
    // is written and the program returns 0.
    if (seeds.empty() && format != "heif") {
        std::fprintf(stderr, "fuzz_seeds: unknown format %s\n", argv[1]);
        return 2;
    }
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        // Names run from seed-0.bmp upwards, and a file of the same name is overwritten. The
        // folder must exist, since opening a stream creates none.
        std::ofstream out(std::string(argv[2]) + "/seed-" + std::to_string(i) + "." + format, std::ios::binary);
        out.write(reinterpret_cast<const char*>(seeds[i].data()), static_cast<std::streamsize>(seeds[i].size()));
        // A failed open leaves the stream failed too, so a missing folder also ends here with 1,
        // while bad arguments give 2. Files written before stay.
        if (!out)
            return 1;
    }
    return 0;
}
