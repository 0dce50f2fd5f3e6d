#include "graphics/WebpCodec.h"

#include "graphics/PictureError.h"
#include "graphics/PictureLimits.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <webp/decode.h>
#include <webp/demux.h>

namespace {

constexpr std::size_t RiffHeaderBytes = 12;
// Enough for the canvas's size in every layout: the RIFF header and the
// first chunk's header with a VP8X, VP8L or VP8 frame header (30 bytes).
constexpr std::size_t FeatureBytes = 32;
// What a stream is read in at a time: its RIFF size is only a claim.
constexpr std::size_t StreamStep = std::size_t{1} << 20;

const char* StatusText(VP8StatusCode Status) {
    switch (Status) {
    case VP8_STATUS_OUT_OF_MEMORY:
        return "out of memory";
    case VP8_STATUS_INVALID_PARAM:
        return "invalid parameter";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        return "unsupported feature";
    case VP8_STATUS_NOT_ENOUGH_DATA:
        return "the file ends too early";
    case VP8_STATUS_BITSTREAM_ERROR:
    default:
        return "bitstream error";
    }
}

[[noreturn]] void Fail(const std::string& What) {
    throw PictureError("WebP error: " + What);
}

std::uint32_t Little32(const std::uint8_t* P) {
    return std::uint32_t{P[0]} | std::uint32_t{P[1]} << 8 | std::uint32_t{P[2]} << 16 | std::uint32_t{P[3]} << 24;
}

// Reads the RIFF header into File and returns the RIFF's whole length,
// which a file of known size must hold.
std::uint64_t ReadRiffHeader(PictureSource& Source, std::vector<std::uint8_t>& File) {
    File.resize(RiffHeaderBytes);
    if (Source.Read(File.data(), RiffHeaderBytes) < RiffHeaderBytes)
        Fail(std::memcmp(File.data(), "RIFF", 4) == 0 ? "the file ends too early" : "not a WebP file");
    if (std::memcmp(File.data(), "RIFF", 4) != 0 || std::memcmp(File.data() + 8, "WEBP", 4) != 0)
        Fail("not a WebP file");
    const std::uint64_t length = std::uint64_t{Little32(File.data() + 4)} + 8;
    const std::optional<std::uint64_t> size = Source.Size();
    if (size && length > *size)
        throw PictureError("The WebP file is too short for its RIFF size of " + std::to_string(length) + " bytes");
    return length;
}

// Reads on until File holds Length bytes, a stream by steps, so that a
// claimed length costs only what arrives. False when the bytes end first.
bool ReadUpTo(PictureSource& Source, std::vector<std::uint8_t>& File, std::uint64_t Length) {
    if (Source.Size())
        File.reserve(static_cast<std::size_t>(Length));
    while (File.size() < Length) {
        const std::size_t at = File.size();
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(Length - at, StreamStep));
        File.resize(at + want);
        const std::size_t got = Source.Read(File.data() + at, want);
        File.resize(at + got);
        if (got < want)
            return false;
    }
    return true;
}

// libwebp's reading of the headers; refuses a picture past the pixel cap.
// Silent when the bytes are too few to tell.
void CheckFeatures(const std::uint8_t* Data, std::size_t Count) {
    WebPBitstreamFeatures features{};
    const VP8StatusCode status = WebPGetFeatures(Data, Count, &features);
    if (status == VP8_STATUS_NOT_ENOUGH_DATA)
        return;
    if (status != VP8_STATUS_OK)
        Fail(StatusText(status));
    RequirePictureSize(features.width, features.height);
}

struct DemuxerFree {
    void operator()(WebPDemuxer* Demuxer) const { WebPDemuxDelete(Demuxer); }
};
using Demuxer = std::unique_ptr<WebPDemuxer, DemuxerFree>;

// Spreads the blue, green, red bytes at the front of Row to blue, green,
// red, 0, from the right so that no write reaches bytes still to be read.
void SpreadRow(std::uint8_t* Row, int Width) {
    for (std::size_t x = static_cast<std::size_t>(Width); x-- > 0;) {
        const std::uint8_t blue = Row[3 * x], green = Row[3 * x + 1], red = Row[3 * x + 2];
        Row[4 * x] = blue;
        Row[4 * x + 1] = green;
        Row[4 * x + 2] = red;
        Row[4 * x + 3] = 0;
    }
}

// Sets the fourth byte of every pixel of Row to 0.
void ClearRow(std::uint8_t* Row, int Width) {
    for (std::size_t x = 0; x < static_cast<std::size_t>(Width); ++x)
        Row[4 * x + 3] = 0;
}

// How a frame is decoded: to libwebp's blue, green, red, alpha (not
// premultiplied), whose fourth bytes are then cleared; a lossy frame with an
// alpha plane to blue, green, red, which libwebp writes without decoding the
// alpha, then spread to 4 bytes a pixel. Each row is finished while it is
// still in the caches: the compressed bytes are handed over a step at a time,
// a few rows' worth of a lossy frame, more of a lossless one, whose rows
// since the last sync point libwebp decodes again after each step.
struct FrameDecoding {
    WEBP_CSP_MODE Mode;
    std::size_t Step;
    void (*Finish)(std::uint8_t* Row, int Width);
};
constexpr FrameDecoding Lossy{MODE_BGRA, std::size_t{1} << 14, ClearRow};
constexpr FrameDecoding LossyWithAlpha{MODE_BGR, std::size_t{1} << 14, SpreadRow};
constexpr FrameDecoding Lossless{MODE_BGRA, std::size_t{1} << 20, ClearRow};

struct DecoderFree {
    void operator()(WebPIDecoder* Decoder) const { WebPIDelete(Decoder); }
};

// libwebp's decoding of one frame's bitstream (ALPH and VP8, or VP8L) into
// the rows of Picture, as How says.
VP8StatusCode DecodeInLibrary(const WebPData& Frame, const FrameDecoding& How, TBitmap& Picture) {
    std::uint8_t* pixels = Picture.Area(0, 0, Picture.Width(), Picture.Height());
    const std::size_t size = Picture.RowBytes() * static_cast<std::size_t>(Picture.Height());
    const std::unique_ptr<WebPIDecoder, DecoderFree> decoder(
        WebPINewRGB(How.Mode, pixels, size, static_cast<int>(Picture.RowBytes())));
    if (!decoder)
        return VP8_STATUS_OUT_OF_MEMORY;
    VP8StatusCode status = VP8_STATUS_SUSPENDED;
    int finished = 0;
    for (std::size_t fed = 0; status == VP8_STATUS_SUSPENDED && fed < Frame.size;) {
        fed = std::min(Frame.size, fed + How.Step);
        status = WebPIUpdate(decoder.get(), Frame.bytes, fed);
        int decoded = 0;
        if (WebPIDecGetRGB(decoder.get(), &decoded, nullptr, nullptr, nullptr))
            for (; finished < std::min(decoded, Picture.Height()); ++finished)
                How.Finish(pixels + Picture.RowBytes() * static_cast<std::size_t>(finished), Picture.Width());
    }
    return status == VP8_STATUS_SUSPENDED ? VP8_STATUS_NOT_ENOUGH_DATA : status;
}

// The frame's bitstream decoded into a picture of the size it claims.
TBitmap DecodeFrame(const WebPData& Frame) {
    WebPBitstreamFeatures features{};
    const VP8StatusCode status = WebPGetFeatures(Frame.bytes, Frame.size, &features);
    if (status != VP8_STATUS_OK)
        Fail(StatusText(status));
    RequirePictureSize(features.width, features.height);
    TBitmap frame(features.width, features.height);
    if (frame.Empty())
        Fail("bitstream error");
    // format: 1 lossy, 2 lossless.
    const FrameDecoding& how = features.format == 2 ? Lossless : features.has_alpha ? LossyWithAlpha : Lossy;
    if (const VP8StatusCode decoded = DecodeInLibrary(Frame, how, frame); decoded != VP8_STATUS_OK)
        Fail(StatusText(decoded));
    return frame;
}

// A white picture of the canvas's size with Frame at Left, Top, cut at the
// canvas's edges.
TBitmap OnWhiteCanvas(const TBitmap& Frame, int Width, int Height, int Left, int Top) {
    TBitmap canvas(Width, Height);
    std::vector<std::uint8_t> spare(Frame.RowBytes());
    const int columns = std::clamp(Width - Left, 0, Frame.Width());
    for (int y = 0; y < Height; ++y) {
        std::uint8_t* row = canvas.ScanLine(y);
        std::memset(row, 0xFF, canvas.RowBytes());
        for (int x = 0; x < Width; ++x)
            row[4 * static_cast<std::size_t>(x) + 3] = 0;
        if (y >= Top && y - Top < Frame.Height() && columns > 0)
            std::memcpy(row + 4 * static_cast<std::size_t>(Left), Frame.ReadSpan(y - Top, 0, columns, spare.data()),
                        4 * static_cast<std::size_t>(columns));
    }
    return canvas;
}

// The first frame of a whole WebP file, on its canvas.
TBitmap DecodeFile(const std::uint8_t* File, std::size_t Size) {
    const WebPData data{File, Size};
    const Demuxer demuxer(WebPDemux(&data));
    if (!demuxer)
        Fail("the file's chunks are damaged");
    const auto width = static_cast<int>(WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_WIDTH));
    const auto height = static_cast<int>(WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_HEIGHT));
    RequirePictureSize(width, height);
    WebPIterator frame{};
    if (!WebPDemuxGetFrame(demuxer.get(), 1, &frame))
        Fail("the file holds no frame");
    const WebPData bitstream = frame.fragment;
    const int left = frame.x_offset, top = frame.y_offset;
    WebPDemuxReleaseIterator(&frame);
    TBitmap picture = DecodeFrame(bitstream);
    if (left == 0 && top == 0 && picture.Width() == width && picture.Height() == height)
        return picture;
    return OnWhiteCanvas(picture, width, height, left, top);
}

} // namespace

void TWebPImage::LoadFromSource(std::unique_ptr<PictureSource> Source) {
    // Bytes in memory are decoded where they are, a file or a stream from a
    // copy.
    std::size_t held = 0;
    const std::uint8_t* inMemory = Source->HeldBytes(held);
    std::vector<std::uint8_t> file;
    const std::uint64_t length = ReadRiffHeader(*Source, file);
    if (inMemory) {
        // No longer than the bytes held: checked against the size.
        CheckFeatures(inMemory, static_cast<std::size_t>(length));
        Picture = DecodeFile(inMemory, static_cast<std::size_t>(length));
        return;
    }
    // The canvas's size is checked from the first bytes, before the rest is
    // read, and again from the whole file.
    ReadUpTo(*Source, file, std::min<std::uint64_t>(length, FeatureBytes));
    CheckFeatures(file.data(), file.size());
    if (!ReadUpTo(*Source, file, length))
        Fail("the file ends too early");
    CheckFeatures(file.data(), file.size());
    Picture = DecodeFile(file.data(), file.size());
}

bool WebPHeaderSize(const std::uint8_t* Data, std::size_t Count, int& Width, int& Height) {
    WebPBitstreamFeatures features{};
    if (WebPGetFeatures(Data, Count, &features) != VP8_STATUS_OK)
        return false;
    Width = features.width;
    Height = features.height;
    return true;
}
