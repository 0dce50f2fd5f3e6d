#include "graphics/JpegCodec.h"

#include "graphics/ExifOrientation.h"
#include "graphics/JpegSource.h"
#include "graphics/PictureError.h"
#include "graphics/PictureLimits.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include <jpeglib.h>

namespace {

// libjpeg's error manager and the way back out of the library.
struct ErrorManager {
    jpeg_error_mgr Pub; // first, so libjpeg's pointer converts back
    std::jmp_buf Jump;
    // libjpeg's text for the error that ended the session.
    char Text[JMSG_LENGTH_MAX];
};

} // namespace

// One libjpeg decompression over its source, from the load to the hand-over,
// destroyed with its owner. The functions that call setjmp keep only plain
// data in their own frames, so a longjmp out of the library never skips a
// destructor.
struct JpegDecompression {
    explicit JpegDecompression(std::unique_ptr<PictureSource> From) : Source(std::move(From)) {}
    JpegDecompression(const JpegDecompression&) = delete;
    JpegDecompression& operator=(const JpegDecompression&) = delete;
    ~JpegDecompression() { jpeg_destroy_decompress(&Cinfo); }

    jpeg_decompress_struct Cinfo{};
    ErrorManager Err{};
    JpegSource Input;
    std::unique_ptr<PictureSource> Source;
    int Orientation = 1;
};

namespace {

void ErrorExit(j_common_ptr Cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(Cinfo->err);
    err->Pub.format_message(Cinfo, err->Text);
    std::longjmp(err->Jump, 1);
}

void IgnoreMessage(j_common_ptr, int) {}

// Creates the decompressor over the session's source and reads the header up
// to the first scan. False when libjpeg raised an error or its input left it.
bool ReadHeaderInLibrary(JpegDecompression& S) {
    S.Cinfo.err = jpeg_std_error(&S.Err.Pub);
    S.Err.Pub.error_exit = ErrorExit;
    S.Err.Pub.emit_message = IgnoreMessage;
    if (setjmp(S.Err.Jump))
        return false;
    // No memory limit is set: libjpeg would then want a backing store for a
    // large coefficient buffer, which it does not have (error 49).
    // ReadHeader checks that buffer itself.
    jpeg_create_decompress(&S.Cinfo);
    S.Input.Attach(&S.Cinfo, *S.Source, S.Err.Jump);
    // Kept for the orientation tag; a segment's payload is at most 65533 bytes.
    jpeg_save_markers(&S.Cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&S.Cinfo, TRUE);
    jpeg_calc_output_dimensions(&S.Cinfo);
    return true;
}

std::uint8_t Product(unsigned A, unsigned B) {
    return static_cast<std::uint8_t>((A * B + 127) / 255);
}

void PutPixel(std::uint8_t* Out, std::uint8_t Blue, std::uint8_t Green, std::uint8_t Red) {
    const std::uint8_t pixel[4] = {Blue, Green, Red, 0};
    std::memcpy(Out, pixel, 4);
}

// One decoded CMYK row to blue, green, red, 0, each pixel written as one
// 4-byte store.
void ConvertCmykRow(const JSAMPLE* In, std::uint8_t* Out, std::size_t Width, bool Inverted) {
    const unsigned flip = Inverted ? 0 : 255;
    for (std::size_t x = 0; x < Width; ++x) {
        const JSAMPLE* cmyk = In + 4 * x;
        const unsigned k = cmyk[3] ^ flip;
        PutPixel(Out + 4 * x, Product(cmyk[2] ^ flip, k), Product(cmyk[1] ^ flip, k), Product(cmyk[0] ^ flip, k));
    }
}

// libjpeg sets the fourth byte of its blue, green, red, x output to 255; the
// picture's is 0.
void ClearFourthBytes(std::uint8_t* Row, std::size_t Width) {
    for (std::size_t x = 0; x < Width; ++x)
        Row[4 * x + 3] = 0;
}

// Starts decompression: a multi-scan file is taken in whole here, into
// libjpeg's own buffers. False when libjpeg raised an error or its input
// left it.
bool StartInLibrary(JpegDecompression& S) {
    if (setjmp(S.Err.Jump))
        return false;
    jpeg_start_decompress(&S.Cinfo);
    return true;
}

// What ended a call into libjpeg: the source's own error, the scan check's
// refusal, or libjpeg's error.
[[noreturn]] void Fail(const JpegDecompression& S) {
    if (S.Input.Failure)
        std::rethrow_exception(S.Input.Failure);
    if (S.Input.Refused)
        throw PictureError(S.Input.Refusal());
    throw PictureError("JPEG error #" + std::to_string(S.Err.Pub.msg_code), S.Err.Text);
}

// Reads the next row into row (output_width * output_components samples);
// rowsRead becomes 1, or 0 if libjpeg had none. False when libjpeg raised an
// error.
bool ReadRowInLibrary(JpegDecompression& S, JSAMPLE* Row, JDIMENSION& RowsRead) {
    if (setjmp(S.Err.Jump))
        return false;
    JSAMPROW rows[1] = {Row};
    RowsRead = jpeg_read_scanlines(&S.Cinfo, rows, 1);
    return true;
}

// Decodes every row into picture, which has the output's size. Gray and RGB
// files are decoded by libjpeg straight into the picture's rows as blue,
// green, red, x; CMYK files through a row of their own samples.
void ReadRows(JpegDecompression& S, TBitmap& Picture) {
    const std::size_t width = S.Cinfo.output_width;
    const bool cmyk = S.Cinfo.out_color_space == JCS_CMYK;
    std::vector<JSAMPLE> samples(cmyk ? width * 4 : 0);
    // A file that holds Adobe's marker stores CMYK inverted.
    const bool inverted = S.Cinfo.saw_Adobe_marker;
    while (S.Cinfo.output_scanline < S.Cinfo.output_height) {
        std::uint8_t* out = Picture.ScanLine(static_cast<int>(S.Cinfo.output_scanline));
        JDIMENSION rowsRead = 0;
        if (!ReadRowInLibrary(S, cmyk ? samples.data() : out, rowsRead))
            Fail(S);
        // The source never suspends, so this does not happen.
        if (rowsRead == 0)
            break;
        if (cmyk)
            ConvertCmykRow(samples.data(), out, width, inverted);
        else
            ClearFourthBytes(out, width);
    }
}

// True for a progressive or multi-scan file, which libjpeg takes in whole
// before the first row; a single-scan file is decoded as it is read.
bool MultiScan(const jpeg_decompress_struct& Info) {
    return Info.progressive_mode || Info.comps_in_scan < Info.num_components;
}

// Bytes of the whole-picture coefficient buffer libjpeg allocates for a
// progressive or multi-scan file (0 for a single-scan one): per component,
// its blocks padded to whole MCUs, 64 coefficients of 2 bytes each.
std::int64_t CoefficientBytes(const jpeg_decompress_struct& Cinfo) {
    if (!MultiScan(Cinfo))
        return 0;
    std::int64_t bytes = 0;
    for (int ci = 0; ci < Cinfo.num_components; ++ci) {
        const jpeg_component_info& c = Cinfo.comp_info[ci];
        auto padded = [](std::int64_t Blocks, int Factor) { return (Blocks + Factor - 1) / Factor * Factor; };
        bytes += padded(c.width_in_blocks, c.h_samp_factor) * padded(c.height_in_blocks, c.v_samp_factor) *
                 std::int64_t{sizeof(JBLOCK)};
    }
    return bytes;
}

// The orientation tag of the first Exif APP1 segment that libjpeg kept, 1
// when there is none.
int Orientation(const jpeg_decompress_struct& Cinfo) {
    static const char exif[] = "Exif";
    for (jpeg_saved_marker_ptr m = Cinfo.marker_list; m != nullptr; m = m->next)
        if (m->marker == JPEG_APP0 + 1 && m->data_length >= sizeof exif && std::memcmp(m->data, exif, sizeof exif) == 0)
            return ExifOrientation(m->data, m->data_length);
    return 1;
}

// Reads the header and checks it, and the scans of a multi-scan file that
// can be looked ahead in; sets the orientation tag.
void ReadHeader(JpegDecompression& S) {
    if (!ReadHeaderInLibrary(S))
        Fail(S);
    RequirePictureSize(S.Cinfo.output_width, S.Cinfo.output_height);
    const J_COLOR_SPACE space = S.Cinfo.out_color_space;
    if (space != JCS_GRAYSCALE && space != JCS_RGB && space != JCS_CMYK)
        throw PictureError("The JPEG file has " + std::to_string(S.Cinfo.num_components) +
                           " colour components; only files of 1, 3 or 4 can be opened");
    if (CoefficientBytes(S.Cinfo) > TJPEGImage::MaxCoefficientBytes)
        throw PictureError("The JPEG file would need more than " +
                           std::to_string(TJPEGImage::MaxCoefficientBytes >> 20) + " MB of memory to decode");
    if (MultiScan(S.Cinfo) && S.Source->Size())
        CheckWholeFile(*S.Source);
    S.Input.CheckScans = true;
    S.Orientation = Orientation(S.Cinfo);
}

} // namespace

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::LoadFromSource(std::unique_ptr<PictureSource> Source) {
    Decompression.reset();
    UprightWidth = UprightHeight = 0;
    auto s = std::make_unique<JpegDecompression>(std::move(Source));
    ReadHeader(*s);
    const bool swap = SwapsSides(s->Orientation);
    UprightWidth = static_cast<int>(swap ? s->Cinfo.output_height : s->Cinfo.output_width);
    UprightHeight = static_cast<int>(swap ? s->Cinfo.output_width : s->Cinfo.output_height);
    Decompression = std::move(s);
}

void TJPEGImage::AssignTo(TBitmap& Target) {
    if (!Decompression)
        throw std::logic_error("TJPEGImage::AssignTo: no picture loaded");
    const std::unique_ptr<JpegDecompression> s = std::move(Decompression);
    // libjpeg's own conversion writes the picture's byte order.
    if (s->Cinfo.out_color_space != JCS_CMYK)
        s->Cinfo.out_color_space = JCS_EXT_BGRX;
    if (!StartInLibrary(*s))
        Fail(*s);
    TBitmap picture(static_cast<int>(s->Cinfo.output_width), static_cast<int>(s->Cinfo.output_height));
    ReadRows(*s, picture);
    OrientUpright(picture, s->Orientation);
    Target.Assign(picture);
}
