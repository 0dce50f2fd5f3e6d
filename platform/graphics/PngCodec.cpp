#include "graphics/PngCodec.h"

#include "graphics/PictureError.h"
#include "graphics/PictureLimits.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include <png.h>

namespace {

struct Input {
    PictureSource* Source = nullptr;
    // What the source threw, raised again once libpng has returned.
    std::exception_ptr Failure;
};

// One libpng read, destroyed with its owner. The functions that call setjmp
// keep only plain data in their own frames, so a longjmp out of the library
// never skips a destructor.
struct Session {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    Input Source{};
    char Message[256]{};

    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() { png_destroy_read_struct(&Png, &Info, nullptr); }
};

void OnError(png_structp Png, png_const_charp Message) {
    auto* s = static_cast<Session*>(png_get_error_ptr(Png));
    std::snprintf(s->Message, sizeof s->Message, "%s", Message);
    png_longjmp(Png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Reads exactly Length bytes into Out: false when the source ends first or
// throws, which In then keeps.
bool ReadExactly(Input& In, png_bytep Out, png_size_t Length) noexcept {
    try {
        return In.Source->Read(Out, Length) == Length;
    } catch (...) {
        In.Failure = std::current_exception();
        return false;
    }
}

void ReadInput(png_structp Png, png_bytep Out, png_size_t Length) {
    if (!ReadExactly(*static_cast<Input*>(png_get_io_ptr(Png)), Out, Length))
        png_error(Png, "the file ends too early");
}

// Reads up to the first IDAT chunk. False when libpng raised an error.
bool ReadInfoInLibrary(Session& S) {
    if (setjmp(png_jmpbuf(S.Png)))
        return false;
    png_set_read_fn(S.Png, &S.Source, ReadInput);
    // Sides up to the format's own limit: only the pixel cap refuses a
    // picture for its size, with its own message.
    png_set_user_limits(S.Png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_chunk_cache_max(S.Png, 128);
    png_set_chunk_malloc_max(S.Png, 8u << 20);
    // Every chunk but IHDR, PLTE, tRNS, IDAT and IEND is skipped unread.
    png_set_keep_unknown_chunks(S.Png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(S.Png, S.Info);
    return true;
}

// Reads the rows of an 8-bit RGB file without interlace as the file stores
// them, red, green, blue, each into the front of its picture row, and spreads
// them to blue, green, red, 0 in place, from the right so that no write
// reaches bytes still to be read. One pass instead of libpng's two
// transforms. False when libpng raised an error.
bool ReadRgbRowsInLibrary(Session& S, png_bytep* Rows, std::uint32_t Width, std::uint32_t Height) {
    if (setjmp(png_jmpbuf(S.Png)))
        return false;
    png_read_update_info(S.Png, S.Info);
    if (png_get_rowbytes(S.Png, S.Info) != std::size_t{Width} * 3)
        png_error(S.Png, "unexpected row layout");
    for (std::uint32_t y = 0; y < Height; ++y) {
        png_bytep row = Rows[y];
        png_read_row(S.Png, row, nullptr);
        for (std::size_t x = Width; x-- > 0;) {
            const png_byte red = row[3 * x], green = row[3 * x + 1], blue = row[3 * x + 2];
            row[4 * x] = blue;
            row[4 * x + 1] = green;
            row[4 * x + 2] = red;
            row[4 * x + 3] = 0;
        }
    }
    return true;
}

// Sets libpng to hand over rows of blue, green, red, 0 and reads every row
// (all passes of an interlaced file) into rows. False when libpng raised an
// error.
bool ReadImageInLibrary(Session& S, png_bytep* Rows, std::size_t RowBytes) {
    if (setjmp(png_jmpbuf(S.Png)))
        return false;
    const int colorType = png_get_color_type(S.Png, S.Info);
    png_set_strip_16(S.Png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(S.Png);
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0) {
        png_set_expand_gray_1_2_4_to_8(S.Png);
        png_set_gray_to_rgb(S.Png);
    }
    png_set_strip_alpha(S.Png);
    png_set_bgr(S.Png);
    png_set_filler(S.Png, 0, PNG_FILLER_AFTER);
    png_set_interlace_handling(S.Png);
    png_read_update_info(S.Png, S.Info);
    if (png_get_rowbytes(S.Png, S.Info) != RowBytes)
        png_error(S.Png, "unexpected row layout");
    png_read_image(S.Png, Rows);
    return true;
}

// What ended a read in libpng: the source's own error, or libpng's.
[[noreturn]] void Fail(const Session& S) {
    if (S.Source.Failure)
        std::rethrow_exception(S.Source.Failure);
    throw PictureError(std::string("PNG error: ") + S.Message);
}

// Refuses a header whose rows cannot fit in a file of known size: deflate
// packs at most 1032 bytes into one, and each row takes a filter byte and at
// least width * bits per pixel / 8 bytes before compression (every pass of
// an interlaced file has no more rows than the picture). A stream's size is
// not known: its rows are cut short when it ends.
void RequireEnoughData(std::uint32_t Width, std::uint32_t Height, int BitsPerPixel,
                       std::optional<std::uint64_t> FileSize) {
    const std::uint64_t rowBytes = 1 + (std::uint64_t{Width} * static_cast<std::uint64_t>(BitsPerPixel) + 7) / 8;
    if (FileSize && rowBytes * Height / 1032 > *FileSize)
        throw PictureError("The PNG file is too short for a picture of " + std::to_string(Width) + " x " +
                           std::to_string(Height) + " pixels");
}

} // namespace

void TPNGObject::LoadFromSource(std::unique_ptr<PictureSource> Source) {
    Session s;
    s.Source.Source = Source.get();
    s.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, OnError, OnWarning);
    if (s.Png)
        s.Info = png_create_info_struct(s.Png);
    if (!s.Png || !s.Info)
        throw PictureError("PNG error: out of memory");
    if (!ReadInfoInLibrary(s))
        Fail(s);

    const std::uint32_t width = png_get_image_width(s.Png, s.Info);
    const std::uint32_t height = png_get_image_height(s.Png, s.Info);
    RequirePictureSize(width, height);
    RequireEnoughData(width, height, png_get_bit_depth(s.Png, s.Info) * png_get_channels(s.Png, s.Info),
                      Source->Size());

    TBitmap decoded(static_cast<int>(width), static_cast<int>(height));
    std::vector<png_bytep> rows(height);
    for (std::uint32_t y = 0; y < height; ++y)
        rows[y] = decoded.ScanLine(static_cast<int>(y));
    const bool plainRgb = png_get_color_type(s.Png, s.Info) == PNG_COLOR_TYPE_RGB &&
                          png_get_bit_depth(s.Png, s.Info) == 8 &&
                          png_get_interlace_type(s.Png, s.Info) == PNG_INTERLACE_NONE;
    const bool read = plainRgb ? ReadRgbRowsInLibrary(s, rows.data(), width, height)
                               : ReadImageInLibrary(s, rows.data(), decoded.RowBytes());
    if (!read)
        Fail(s);
    Picture = decoded;
}
