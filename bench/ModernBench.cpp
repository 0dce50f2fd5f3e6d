// The WebP and HEIF decoders against their libraries' own decodes of the
// same file in memory to interleaved 8-bit RGB (WebPDecodeRGB;
// heif_decode_image to interleaved RGB), on one 4000 x 3000 photo-like
// picture encoded once by the same libraries: lossy and lossless WebP, HEIC
// (x265) and AVIF (aom). compare.py divides each pair. The bombs, files that
// claim more than the pixel cap, are timed alone: each is refused from its
// header.
#include "tests/graphics/ModernFixtures.h"

#include "graphics/MemorySource.h"
#include "graphics/PictureError.h"
#include "graphics/PictureFormats.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include <libheif/heif.h>
#include <webp/decode.h>

namespace {

// Builds one synthetic picture, encodes it on first use into four files held in memory, and times
// two ways of decoding them. The BM_ functions are thin wrappers that pass a cached file to Load,
// which goes through DecodeOnce, or to PlainWebp or PlainHeif, which call the library directly.
// Refuse also goes through DecodeOnce, but with a forged file, and expects a PictureError instead
// of a picture.
constexpr int Width = 4000;
constexpr int Height = 3000;

// A smooth gradient with noise of -16..15 per channel, as a photo's detail.
std::vector<std::uint16_t> PhotoSamples() {
    std::vector<std::uint16_t> samples(std::size_t{Width} * Height * 3);
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Samples run row by row, three per pixel, so i / 3 is the pixel index; i = 12003 is pixel
        // 4001, at x = 1, y = 1.
        const auto x = static_cast<int>(i / 3 % Width), y = static_cast<int>(i / 3 / Width);
        const int base[3] = {x * 230 / Width, (x + y) * 230 / (Width + Height), y * 230 / Height};
        seed = seed * 1664525u + 1013904223u;
        // The top five bits of seed give 0..31. A base of 229 can reach 229 + 12 + 15 = 256 and a
        // base of 0 can fall to -4, hence the clamp to 0..255.
        const int v = base[i % 3] + 12 + static_cast<int>(seed >> 27) - 16;
        samples[i] = static_cast<std::uint16_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    return samples;
}

// Built once and shared by the WebP and HEIF files, so both formats encode the same pixels.
const std::vector<std::uint16_t>& Samples() {
    static const std::vector<std::uint16_t> samples = PhotoSamples();
    return samples;
}

// Narrowing to 8 bits loses nothing because PhotoSamples clamps to 255. An opaque alpha byte
// follows every third sample.
Bytes Rgba() {
    Bytes rgba;
    rgba.reserve(std::size_t{Width} * Height * 4);
    for (std::size_t i = 0; i < Samples().size(); ++i) {
        rgba.push_back(static_cast<std::uint8_t>(Samples()[i]));
        if (i % 3 == 2)
            rgba.push_back(0xFF);
    }
    return rgba;
}

const Bytes& LossyWebp() {
    static const Bytes file = MakeWebp({Width, Height, Rgba(), false, false, 80});
    return file;
}
const Bytes& LosslessWebp() {
    static const Bytes file = MakeWebp({Width, Height, Rgba(), true, false, 0});
    return file;
}
const Bytes& Heic() {
    static const Bytes file = MakeHeif({false, Width, Height, Samples(), 8, 80, 1, 0, {}, true});
    return file;
}
const Bytes& Avif() {
    static const Bytes file = MakeHeif({true, Width, Height, Samples(), 8, 80, 1, 0, {}, true});
    return file;
}

// The program's decoder for the kind, reading the file from memory.
int DecodeOnce(PictureKind Kind, const Bytes& File) {
    std::unique_ptr<TPictureDecoder> decoder = CreateDecoder(Kind);
    decoder->LoadFromSource(std::make_unique<MemorySource>(File.data(), File.size()));
    TBitmap picture;
    decoder->AssignTo(picture);
    return picture.Width();
}

// Decoder creation, loading and the copy into a new bitmap all fall inside the timed loop. The
// width returned is kept so that the work has a visible result.
void Load(benchmark::State& State, PictureKind Kind, const Bytes& File) {
    for (auto _ : State)
        benchmark::DoNotOptimize(DecodeOnce(Kind, File));
    State.counters["file_MB"] = static_cast<double>(File.size()) / 1e6;
}

void PlainWebp(benchmark::State& State, const Bytes& File) {
    for (auto _ : State) {
        int width = 0, height = 0;
        std::uint8_t* rgb = WebPDecodeRGB(File.data(), File.size(), &width, &height);
        // SkipWithError does not leave the loop body, so the lines below still run with a null
        // pointer, which WebPFree accepts.
        if (!rgb)
            State.SkipWithError("WebPDecodeRGB failed");
        benchmark::DoNotOptimize(rgb);
        WebPFree(rgb);
    }
}

void PlainHeif(benchmark::State& State, const Bytes& File) {
    for (auto _ : State) {
        heif_context* context = heif_context_alloc();
        heif_image_handle* handle = nullptr;
        heif_image* image = nullptr;
        // The chain stops at the first nonzero code, leaving later pointers null for the releases
        // below. The context reads File in place, so File must outlive it.
        if (heif_context_read_from_memory_without_copy(context, File.data(), File.size(), nullptr).code ||
            heif_context_get_primary_image_handle(context, &handle).code ||
            heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code)
            State.SkipWithError("libheif failed");
        benchmark::DoNotOptimize(image);
        heif_image_release(image);
        heif_image_handle_release(handle);
        heif_context_free(context);
    }
}

// The file is an argument, so its encoding on first use finishes before the timed loop starts.
void BM_LoadLossyWebp(benchmark::State& State) {
    Load(State, PictureKind::Webp, LossyWebp());
}
void BM_PlainLossyWebp(benchmark::State& State) {
    PlainWebp(State, LossyWebp());
}
void BM_LoadLosslessWebp(benchmark::State& State) {
    Load(State, PictureKind::Webp, LosslessWebp());
}
void BM_PlainLosslessWebp(benchmark::State& State) {
    PlainWebp(State, LosslessWebp());
}
void BM_LoadHeic(benchmark::State& State) {
    Load(State, PictureKind::Heif, Heic());
}
void BM_PlainHeic(benchmark::State& State) {
    PlainHeif(State, Heic());
}
void BM_LoadAvif(benchmark::State& State) {
    Load(State, PictureKind::Heif, Avif());
}
void BM_PlainAvif(benchmark::State& State) {
    PlainHeif(State, Avif());
}

// A WebP header claiming a canvas of 16384 x 16385 pixels.
Bytes WebpBomb() {
    // The RIFF size 22 counts "WEBP" (4), the chunk header (8) and its payload (10), of which the
    // last six bytes are appended below.
    Bytes file = {'R', 'I', 'F', 'F', 22, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'X', 10, 0, 0, 0, 0, 0, 0, 0};
    // VP8X stores each side minus one in three little-endian bytes: 16383 becomes FF 3F 00,
    // meaning 16384.
    for (std::uint32_t side : {16383u, 16384u})
        for (int i = 0; i < 3; ++i)
            file.push_back(static_cast<std::uint8_t>(side >> (8 * i)));
    return file;
}

// A small AVIF whose ispe boxes claim 16384 x 16385 pixels.
Bytes HeifBomb() {
    Bytes file = MakeHeif({true, 16, 16, std::vector<std::uint16_t>(std::size_t{16} * 16 * 3, 128), 8, 50, 1, 0, {}});
    // The bound keeps at + 15, the last byte written, inside the file. There is no break, so every
    // match is patched.
    for (std::size_t at = 0; at + 16 <= file.size(); ++at)
        if (std::memcmp(file.data() + at, "ispe", 4) == 0)
            for (std::uint32_t i = 0; i < 8; ++i)
                file[at + 8 + i] = static_cast<std::uint8_t>((i < 4 ? 16384u : 16385u) >> (24 - 8 * (i % 4)));
    return file;
}

// Throwing and catching are part of the measured time. Only PictureError counts as a refusal;
// other exceptions leave the function.
void Refuse(benchmark::State& State, PictureKind Kind, const Bytes& File) {
    for (auto _ : State) {
        try {
            DecodeOnce(Kind, File);
            State.SkipWithError("the bomb was decoded");
        } catch (const PictureError&) {
        }
    }
}

void BM_RefuseWebpBomb(benchmark::State& State) {
    // The temporary file lives until Refuse returns and is built before timing starts.
    Refuse(State, PictureKind::Webp, WebpBomb());
}
void BM_RefuseHeifBomb(benchmark::State& State) {
    Refuse(State, PictureKind::Heif, HeifBomb());
}

} // namespace

BENCHMARK(BM_LoadLossyWebp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLossyWebp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLosslessWebp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLosslessWebp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadHeic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainHeic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAvif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainAvif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefuseWebpBomb)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefuseHeifBomb)->Unit(benchmark::kMicrosecond);
