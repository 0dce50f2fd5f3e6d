/*
 * Builds WebP and HEIF files in memory from raw samples, and decodes files with libwebp and
 * libheif themselves to get pictures to compare with. Both encoders deliver their output through a
 * callback that appends to a Bytes reached by a void pointer. A failed step while building throws
 * std::runtime_error through Require, while the reference decodes answer failure with a default
 * TBitmap. Animated files are assembled from stills that MakeWebp encodes, and Quarters feeds
 * either format, directly or through QuartersRgba. Pixels in a TBitmap are four bytes, blue first,
 * both where the decodes write them and where Near reads them.
 */
#include "tests/graphics/ModernFixtures.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include <libheif/heif.h>
#include <webp/decode.h>
#include <webp/encode.h>
#include <webp/mux.h>

namespace {

void Require(bool Done, const char* What) {
    if (!Done)
        throw std::runtime_error(std::string("fixture: ") + What);
}

void Require(const heif_error& Error, const char* What) {
    if (Error.code != heif_error_Ok)
        throw std::runtime_error(std::string("fixture: ") + What + ": " + Error.message);
}

// libwebp may call this several times for one file, so it appends. Returning 0 would make
// WebPEncode stop and fail.
int WriteWebp(const std::uint8_t* Data, std::size_t Size, const WebPPicture* Picture) {
    auto* out = static_cast<Bytes*>(Picture->custom_ptr);
    out->insert(out->end(), Data, Data + Size);
    return 1;
}

} // namespace

Bytes MakeWebp(const WebpLayout& Layout) {
    WebPConfig config;
    Require(WebPConfigInit(&config) != 0, "WebPConfigInit");
    config.lossless = Layout.Lossless ? 1 : 0;
    config.quality = static_cast<float>(Layout.Quality);
    // Without this libwebp may change the colours under fully transparent pixels to compress
    // better.
    config.exact = 1;
    WebPPicture picture;
    Require(WebPPictureInit(&picture) != 0, "WebPPictureInit");
    // Has to be set before the import, which otherwise converts the pixels to YUV and loses exact
    // colours.
    picture.use_argb = 1;
    picture.width = Layout.Width;
    picture.height = Layout.Height;
    Bytes out;
    picture.writer = WriteWebp;
    picture.custom_ptr = &out;
    // The layout is const, so alpha is overwritten in a copy: bytes 3, 7, 11 and so on become 255,
    // and libwebp stores no alpha for an opaque picture.
    Bytes rgba = Layout.Rgba;
    if (!Layout.Alpha)
        for (std::size_t i = 3; i < rgba.size(); i += 4)
            rgba[i] = 0xFF;
    // The import reads Height rows of Width * 4 bytes, so Rgba must hold at least that many.
    const bool imported = WebPPictureImportRGBA(&picture, rgba.data(), Layout.Width * 4) != 0;
    const bool encoded = imported && WebPEncode(&config, &picture) != 0;
    // Freed before the check, so that a throw does not leak the picture's buffers.
    WebPPictureFree(&picture);
    Require(encoded, "WebPEncode");
    return out;
}

Bytes MakeAnimatedWebp(int CanvasWidth, int CanvasHeight, const std::vector<WebpFrame>& Frames) {
    // The deleter frees the mux when a later Require throws, too.
    std::unique_ptr<WebPMux, void (*)(WebPMux*)> mux(WebPMuxNew(), WebPMuxDelete);
    Require(mux != nullptr, "WebPMuxNew");
    std::vector<Bytes> stills;
    for (const WebpFrame& frame : Frames) {
        stills.push_back(MakeWebp(frame.Picture));
        WebPMuxFrameInfo info{};
        info.bitstream = {stills.back().data(), stills.back().size()};
        // The format stores frame offsets halved, so the muxer rounds odd ones down: 3 becomes 2.
        info.x_offset = frame.Left;
        info.y_offset = frame.Top;
        info.duration = 100;
        info.id = WEBP_CHUNK_ANMF;
        info.dispose_method = WEBP_MUX_DISPOSE_NONE;
        info.blend_method = WEBP_MUX_NO_BLEND;
        // The last argument makes the mux copy the bitstream, so the pointers in info need to hold
        // only during this call.
        Require(WebPMuxPushFrame(mux.get(), &info, 1) == WEBP_MUX_OK, "WebPMuxPushFrame");
    }
    // A loop count of 0 repeats the animation forever.
    const WebPMuxAnimParams params{0xFFFFFFFF, 0};
    Require(WebPMuxSetAnimationParams(mux.get(), &params) == WEBP_MUX_OK, "WebPMuxSetAnimationParams");
    // The canvas must cover each frame at its offset, or assembling fails.
    Require(WebPMuxSetCanvasSize(mux.get(), CanvasWidth, CanvasHeight) == WEBP_MUX_OK, "WebPMuxSetCanvasSize");
    WebPData assembled{};
    Require(WebPMuxAssemble(mux.get(), &assembled) == WEBP_MUX_OK, "WebPMuxAssemble");
    // The assembled bytes belong to libwebp, so they are copied out before WebPDataClear releases
    // them.
    Bytes out(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    return out;
}

TBitmap WebpReference(const Bytes& File) {
    int width = 0, height = 0;
    std::uint8_t* rgb = WebPDecodeRGB(File.data(), File.size(), &width, &height);
    if (!rgb)
        return TBitmap();
    TBitmap picture(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture.ScanLine(y);
        for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
            // The decoded rows follow each other without padding: with width 5, pixel x = 1 of row
            // 2 starts at (2 * 5 + 1) * 3 = 33.
            const std::uint8_t* in = rgb + (static_cast<std::size_t>(y) * width + x) * 3;
            row[4 * x] = in[2];
            row[4 * x + 1] = in[1];
            row[4 * x + 2] = in[0];
        }
    }
    WebPFree(rgb);
    return picture;
}

namespace {

// Owns one libheif context for a scope. Copying is deleted because two owners would free the same
// context twice.
struct HeifContext {
    heif_context* Context = heif_context_alloc();
    HeifContext() = default;
    HeifContext(const HeifContext&) = delete;
    HeifContext& operator=(const HeifContext&) = delete;
    ~HeifContext() { heif_context_free(Context); }
};

// Copies the layout's samples into a new image that the caller must release. Samples has to hold
// Width * Height * 3 values, without row padding.
heif_image* HeifSamples(const HeifLayout& Layout) {
    heif_image* image = nullptr;
    const bool deep = Layout.Bits > 8;
    Require(heif_image_create(Layout.Width, Layout.Height, heif_colorspace_RGB,
                              deep ? heif_chroma_interleaved_RRGGBB_LE : heif_chroma_interleaved_RGB, &image),
            "heif_image_create");
    Require(heif_image_add_plane(image, heif_channel_interleaved, Layout.Width, Layout.Height, Layout.Bits),
            "heif_image_add_plane");
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < Layout.Height; ++y)
        for (std::size_t i = 0; i < static_cast<std::size_t>(Layout.Width) * 3; ++i) {
            const std::uint16_t value = Layout.Samples[static_cast<std::size_t>(y) * Layout.Width * 3 + i];
            // libheif chooses the stride, which can be larger than the row's own bytes, so rows
            // are found by it and not by the width.
            std::uint8_t* at = plane + static_cast<std::ptrdiff_t>(y) * stride;
            if (deep) {
                // Little-endian, as the RRGGBB_LE layout demands: 0x3FC is stored as 0xFC, 0x03.
                at[2 * i] = static_cast<std::uint8_t>(value);
                at[2 * i + 1] = static_cast<std::uint8_t>(value >> 8);
            } else {
                at[i] = static_cast<std::uint8_t>(value);
            }
        }
    return image;
}

heif_error AppendHeif(heif_context*, const void* Data, std::size_t Size, void* Out) {
    auto* out = static_cast<Bytes*>(Out);
    out->insert(out->end(), static_cast<const std::uint8_t*>(Data), static_cast<const std::uint8_t*>(Data) + Size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// Runs the steps only as long as there is no error, so the first failure is the one reported. The
// handle and options are released before Require can throw.
void EncodeHeif(heif_context* Context, heif_image* Image, heif_encoder* Encoder, const HeifLayout& Layout) {
    heif_encoding_options* options = heif_encoding_options_alloc();
    // Set before encoding, since the orientation is written along with the image.
    options->image_orientation = static_cast<heif_orientation>(Layout.Orientation);
    heif_image_handle* handle = nullptr;
    heif_error error = heif_context_encode_image(Context, Image, Encoder, options, &handle);
    // The thumbnail is attached to the main image through its handle, so it can only follow a
    // successful encode. No handle for the thumbnail itself is asked for.
    if (error.code == heif_error_Ok && Layout.ThumbnailSide > 0)
        error = heif_context_encode_thumbnail(Context, Image, handle, Encoder, options, Layout.ThumbnailSide, nullptr);
    if (error.code == heif_error_Ok && !Layout.Exif.empty())
        error =
            heif_context_add_exif_metadata(Context, handle, Layout.Exif.data(), static_cast<int>(Layout.Exif.size()));
    heif_image_handle_release(handle);
    heif_encoding_options_free(options);
    Require(error, "encode");
}

} // namespace

bool HaveHeifEncoder(bool Av1) {
    // Room for one descriptor is enough, as only the returned count matters.
    const heif_encoder_descriptor* found[1] = {};
    return heif_context_get_encoder_descriptors(nullptr, Av1 ? heif_compression_AV1 : heif_compression_HEVC, nullptr,
                                                found, 1) > 0;
}

// The context is declared first and so destroyed last, after the image and the encoder. The file
// is written only once the image, thumbnail and EXIF data are all in the context.
Bytes MakeHeif(const HeifLayout& Layout) {
    HeifContext context;
    heif_encoder* encoder = nullptr;
    Require(heif_context_get_encoder_for_format(context.Context,
                                                Layout.Av1 ? heif_compression_AV1 : heif_compression_HEVC, &encoder),
            "no encoder");
    std::unique_ptr<heif_encoder, void (*)(heif_encoder*)> owned(encoder, heif_encoder_release);
    Require(heif_encoder_set_lossy_quality(encoder, Layout.Quality), "quality");
    // libheif 1.15 gives aom the profile for 4:2:2 whenever the samples are
    // deeper than 8 bits (aom asserts on 10-bit 4:2:0), so such AVIF files
    // are 4:2:2.
    if (Layout.Av1)
        Require(heif_encoder_set_parameter_string(encoder, "chroma", Layout.Bits > 8 ? "422" : "420"), "chroma");
    // The two encoders know different parameter names, so each gets its own: speed for aom, preset
    // for x265.
    if (Layout.Fast && Layout.Av1)
        Require(heif_encoder_set_parameter_integer(encoder, "speed", 8), "speed");
    if (Layout.Fast && !Layout.Av1)
        Require(heif_encoder_set_parameter_string(encoder, "preset", "veryfast"), "preset");
    std::unique_ptr<heif_image, void (*)(const heif_image*)> image(HeifSamples(Layout), heif_image_release);
    EncodeHeif(context.Context, image.get(), encoder, Layout);
    Bytes out;
    heif_writer writer{1, AppendHeif};
    Require(heif_context_write(context.Context, &writer, &out), "write");
    return out;
}

TBitmap HeifReference(const Bytes& File) {
    HeifContext context;
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    // The context reads straight from File, which must therefore stay unchanged while the context
    // lives. Any nonzero code is an error, and the handle is requested only after a successful
    // read.
    if (heif_context_read_from_memory_without_copy(context.Context, File.data(), File.size(), nullptr).code ||
        heif_context_get_primary_image_handle(context.Context, &handle).code)
        return TBitmap();
    // Depth picks the output layout, one or two bytes a sample, and the loop below must step
    // through the plane accordingly.
    const bool deep = heif_image_handle_get_luma_bits_per_pixel(handle) > 8;
    const heif_error error =
        heif_decode_image(handle, &image, heif_colorspace_RGB,
                          deep ? heif_chroma_interleaved_RRGGBB_LE : heif_chroma_interleaved_RGB, nullptr);
    heif_image_handle_release(handle);
    if (error.code != heif_error_Ok)
        return TBitmap();
    const int width = heif_image_get_width(image, heif_channel_interleaved);
    const int height = heif_image_get_height(image, heif_channel_interleaved);
    // For 10-bit samples the shift is 2, so 0x3FC becomes 0xFF. The low bits are dropped, not
    // rounded.
    const int shift = heif_image_get_bits_per_pixel_range(image, heif_channel_interleaved) - 8;
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    TBitmap picture(width, height);
    for (int y = 0; y < height; ++y)
        for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x)
            for (std::size_t c = 0; c < 3; ++c) {
                const std::uint8_t* in = plane + static_cast<std::ptrdiff_t>(y) * stride + (3 * x + c) * (deep ? 2 : 1);
                const unsigned value = deep ? (in[0] | in[1] << 8) >> shift : in[0];
                // Red, c = 0, goes to byte 2 and blue, c = 2, to byte 0.
                picture.ScanLine(y)[4 * x + 2 - c] = static_cast<std::uint8_t>(value);
            }
    heif_image_release(image);
    return picture;
}

std::vector<std::uint16_t> Quarters(int Width, int Height, const std::uint32_t (&Colours)[4], int Bits) {
    std::vector<std::uint16_t> samples;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            // The index is 0 to 3, row half first. With an odd side the middle goes right or down:
            // for width 5, columns 0 and 1 are left, 2 to 4 right.
            const std::uint32_t colour = Colours[(y >= Height / 2 ? 2 : 0) + (x >= Width / 2 ? 1 : 0)];
            // Red, green, blue. Shifting means 0xFF at 10 bits is 1020, not 1023, and the high 8
            // bits give the colour back exactly. Bits must not be below 8.
            for (int shift : {16, 8, 0})
                samples.push_back(static_cast<std::uint16_t>(((colour >> shift) & 0xFF) << (Bits - 8)));
        }
    return samples;
}

Bytes QuartersRgba(int Width, int Height, const std::uint32_t (&Colours)[4]) {
    Bytes rgba;
    for (std::uint16_t sample : Quarters(Width, Height, Colours)) {
        rgba.push_back(static_cast<std::uint8_t>(sample));
        // The size is 3, 7, 11 and so on just after a blue sample, which is where the pixel's
        // alpha belongs.
        if (rgba.size() % 4 == 3)
            rgba.push_back(0xFF);
    }
    return rgba;
}

bool Near(const TBitmap& Picture, int X, int Y, std::uint32_t Colour, int Tolerance) {
    const std::uint8_t* pixel = Picture.PixelAddressForTests(X, Y);
    // Channel 0 is blue in both the pixel and the low byte of 0xRRGGBB. The fourth byte is not
    // compared, and a difference equal to Tolerance still passes.
    for (int channel = 0; channel < 3; ++channel)
        if (std::abs(static_cast<int>(pixel[channel]) - static_cast<int>((Colour >> (8 * channel)) & 0xFF)) > Tolerance)
            return false;
    return true;
}
