#include "graphics/HeifCodec.h"

#include "graphics/PictureError.h"
#include "graphics/PictureLimits.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <libheif/heif.h>

namespace {

// What a stream is read in at a time when libheif asks how far it goes.
constexpr std::size_t StreamStep = std::size_t{1} << 20;

// The reader libheif reads through, at its own position: a source of known
// size by looking ahead, a stream from the bytes it has given so far.
struct HeifInput {
    PictureSource* Source = nullptr;
    // What the source threw, raised again once libheif has returned.
    std::exception_ptr Failure;
    std::uint64_t At = 0;
    std::vector<std::uint8_t> Held; // a stream's bytes, from its start
    bool Ended = false;
};

// Makes a stream's held bytes reach Length where the stream has them.
bool Hold(HeifInput& In, std::uint64_t Length) {
    while (In.Held.size() < Length && !In.Ended) {
        const std::size_t at = In.Held.size();
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(Length - at, StreamStep));
        In.Held.resize(at + want);
        const std::size_t got = In.Source->Read(In.Held.data() + at, want);
        In.Held.resize(at + got);
        In.Ended = got < want;
    }
    return In.Held.size() >= Length;
}

// Whether the input holds Length bytes; reads a stream that far.
bool Reaches(HeifInput& In, std::uint64_t Length) {
    if (const std::optional<std::uint64_t> size = In.Source->Size())
        return Length <= *size;
    return Hold(In, Length);
}

std::int64_t GetPosition(void* Input) {
    return static_cast<std::int64_t>(static_cast<HeifInput*>(Input)->At);
}

int ReadInput(void* Data, std::size_t Size, void* Input) noexcept {
    auto* in = static_cast<HeifInput*>(Input);
    if (Size == 0)
        return 0;
    try {
        auto* out = static_cast<std::uint8_t*>(Data);
        if (in->Source->Size()) {
            if (in->Source->ReadAt(in->At, out, Size) != Size)
                return -1;
        } else {
            if (!Hold(*in, in->At + Size))
                return -1;
            std::memcpy(out, in->Held.data() + in->At, Size);
        }
        in->At += Size;
        return 0;
    } catch (...) {
        in->Failure = std::current_exception();
        return -1;
    }
}

int SeekInput(std::int64_t Position, void* Input) {
    if (Position < 0)
        return -1;
    static_cast<HeifInput*>(Input)->At = static_cast<std::uint64_t>(Position);
    return 0;
}

heif_reader_grow_status WaitForSize(std::int64_t Target, void* Input) noexcept {
    auto* in = static_cast<HeifInput*>(Input);
    try {
        if (Target >= 0 && Reaches(*in, static_cast<std::uint64_t>(Target)))
            return heif_reader_grow_status_size_reached;
    } catch (...) {
        in->Failure = std::current_exception();
    }
    return heif_reader_grow_status_size_beyond_eof;
}

struct ImageFree {
    void operator()(heif_image* Image) const { heif_image_release(Image); }
};
using Image = std::unique_ptr<heif_image, ImageFree>;

struct OptionsFree {
    void operator()(heif_decoding_options* Options) const { heif_decoding_options_free(Options); }
};

} // namespace

// One libheif read: the source, the reader over it, the context and the
// primary image's handle, which keep reading from it until decoded.
struct HeifRead {
    std::unique_ptr<PictureSource> Source;
    HeifInput Input;
    heif_reader Reader{1, GetPosition, ReadInput, SeekInput, WaitForSize};
    heif_context* Context = nullptr;
    heif_image_handle* Handle = nullptr;

    HeifRead() = default;
    HeifRead(const HeifRead&) = delete;
    HeifRead& operator=(const HeifRead&) = delete;
    ~HeifRead() {
        if (Handle)
            heif_image_handle_release(Handle);
        if (Context)
            heif_context_free(Context);
    }
};

namespace {

// Throws what the source threw, else libheif's error.
void Check(const HeifRead& Read, const heif_error& Error) {
    if (Error.code == heif_error_Ok)
        return;
    if (Read.Input.Failure)
        std::rethrow_exception(Read.Input.Failure);
    std::string message = Error.message ? Error.message : "unknown error";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    if (Error.subcode == heif_suberror_End_of_data)
        throw PictureError("HEIF error: the file ends too early", message);
    throw PictureError("HEIF error: " + message);
}

// libheif's reading of the boxes and of the primary image's description.
void OpenInLibrary(HeifRead& Read) {
    Read.Context = heif_context_alloc();
    if (!Read.Context)
        throw PictureError("HEIF error: out of memory");
    // libheif refuses a side past the limit when reading the boxes, and one
    // at the limit when decoding.
    heif_context_set_maximum_image_size_limit(Read.Context, THeifImage::MaxSide + 1);
    Check(Read, heif_context_read_from_reader(Read.Context, &Read.Reader, &Read.Input, nullptr));
    Check(Read, heif_context_get_primary_image_handle(Read.Context, &Read.Handle));
}

// libheif's decoding of the primary image to interleaved RGB: 8 bits a
// sample, or 16 (little-endian) for more than 8 bits.
Image DecodeInLibrary(const HeifRead& Read) {
    const std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    if (!options)
        throw PictureError("HEIF error: out of memory");
    options->ignore_transformations = 0;
    options->convert_hdr_to_8bit = 0;
    const bool deep = heif_image_handle_get_luma_bits_per_pixel(Read.Handle) > 8;
    heif_image* image = nullptr;
    Check(Read,
          heif_decode_image(Read.Handle, &image, heif_colorspace_RGB,
                            deep ? heif_chroma_interleaved_RRGGBB_LE : heif_chroma_interleaved_RGB, options.get()));
    return Image(image);
}

// One row of 8-bit red, green, blue samples to blue, green, red, 0.
void ConvertRowOf8(const std::uint8_t* In, std::uint8_t* Out, std::size_t Width) {
    for (std::size_t x = 0; x < Width; ++x) {
        Out[4 * x] = In[3 * x + 2];
        Out[4 * x + 1] = In[3 * x + 1];
        Out[4 * x + 2] = In[3 * x];
        Out[4 * x + 3] = 0;
    }
}

// One row of little-endian 16-bit red, green, blue samples of which Bits
// are used to blue, green, red, 0, their high 8 bits kept.
void ConvertRowOfDeep(const std::uint8_t* In, std::uint8_t* Out, std::size_t Width, int Bits) {
    const int shift = Bits - 8;
    auto sample = [In, shift](std::size_t I) {
        return static_cast<std::uint8_t>((unsigned{In[2 * I]} | unsigned{In[2 * I + 1]} << 8) >> shift);
    };
    for (std::size_t x = 0; x < Width; ++x) {
        Out[4 * x] = sample(3 * x + 2);
        Out[4 * x + 1] = sample(3 * x + 1);
        Out[4 * x + 2] = sample(3 * x);
        Out[4 * x + 3] = 0;
    }
}

void ConvertRows(const std::uint8_t* Plane, int Stride, int Bits, TBitmap& Picture) {
    const auto width = static_cast<std::size_t>(Picture.Width());
    for (int y = 0; y < Picture.Height(); ++y) {
        const std::uint8_t* in = Plane + static_cast<std::ptrdiff_t>(y) * Stride;
        if (Bits > 8)
            ConvertRowOfDeep(in, Picture.ScanLine(y), width, Bits);
        else
            ConvertRowOf8(in, Picture.ScanLine(y), width);
    }
}

// The decoded image's samples as a picture, once their layout is the one
// asked for: 3 samples of 8 bits, or of 16 bits for 9 to 16 used.
TBitmap ToPicture(const heif_image* Decoded) {
    const int width = heif_image_get_width(Decoded, heif_channel_interleaved);
    const int height = heif_image_get_height(Decoded, heif_channel_interleaved);
    const int stored = heif_image_get_bits_per_pixel(Decoded, heif_channel_interleaved);
    const int bits = heif_image_get_bits_per_pixel_range(Decoded, heif_channel_interleaved);
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(Decoded, heif_channel_interleaved, &stride);
    const bool layout = (stored == 24 && bits >= 1 && bits <= 8) || (stored == 48 && bits > 8 && bits <= 16);
    if (!plane || !layout || width < 0 || height < 0 ||
        static_cast<std::int64_t>(stride) < std::int64_t{width} * (stored / 8))
        throw PictureError("HEIF error: the decoded image has no RGB samples");
    RequirePictureSize(width, height);
    TBitmap picture(width, height);
    ConvertRows(plane, stride, bits, picture);
    return picture;
}

} // namespace

THeifImage::THeifImage() = default;
THeifImage::~THeifImage() = default;

void THeifImage::LoadFromSource(std::unique_ptr<PictureSource> Source) {
    auto read = std::make_unique<HeifRead>();
    read->Source = std::move(Source);
    read->Input.Source = read->Source.get();
    OpenInLibrary(*read);
    RequirePictureSize(std::max(0, heif_image_handle_get_ispe_width(read->Handle)),
                       std::max(0, heif_image_handle_get_ispe_height(read->Handle)));
    const int width = heif_image_handle_get_width(read->Handle);
    const int height = heif_image_handle_get_height(read->Handle);
    RequirePictureSize(std::max(0, width), std::max(0, height));
    Read = std::move(read);
    UprightWidth = width;
    UprightHeight = height;
}

void THeifImage::AssignTo(TBitmap& Target) {
    if (!Read)
        throw std::logic_error("THeifImage::AssignTo without a picture loaded");
    const std::unique_ptr<HeifRead> read = std::move(Read);
    const Image decoded = DecodeInLibrary(*read);
    Target.Assign(ToPicture(decoded.get()));
}
