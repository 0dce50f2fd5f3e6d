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
    jpeg_error_mgr pub; // first, so libjpeg's pointer converts back
    std::jmp_buf jump;
    // libjpeg's text for the error that ended the session.
    char text[JMSG_LENGTH_MAX];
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
    ~JpegDecompression() { jpeg_destroy_decompress(&cinfo); }

    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    JpegSource Input;
    std::unique_ptr<PictureSource> Source;
    int Orientation = 1;
};

namespace {

void ErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    err->pub.format_message(cinfo, err->text);
    std::longjmp(err->jump, 1);
}

void IgnoreMessage(j_common_ptr, int) {}

// Creates the decompressor over the session's source and reads the header up
// to the first scan. False when libjpeg raised an error or its input left it.
bool ReadHeaderInLibrary(JpegDecompression& s) {
    s.cinfo.err = jpeg_std_error(&s.err.pub);
    s.err.pub.error_exit = ErrorExit;
    s.err.pub.emit_message = IgnoreMessage;
    if (setjmp(s.err.jump))
        return false;
    // No memory limit is set: libjpeg would then want a backing store for a
    // large coefficient buffer, which it does not have (error 49).
    // ReadHeader checks that buffer itself.
    jpeg_create_decompress(&s.cinfo);
    s.Input.Attach(&s.cinfo, *s.Source, s.err.jump);
    // Kept for the orientation tag; a segment's payload is at most 65533 bytes.
    jpeg_save_markers(&s.cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&s.cinfo, TRUE);
    jpeg_calc_output_dimensions(&s.cinfo);
    return true;
}

std::uint8_t Product(unsigned a, unsigned b) {
    return static_cast<std::uint8_t>((a * b + 127) / 255);
}

void PutPixel(std::uint8_t* out, std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
    const std::uint8_t pixel[4] = {blue, green, red, 0};
    std::memcpy(out, pixel, 4);
}

// One decoded CMYK row to blue, green, red, 0, each pixel written as one
// 4-byte store.
void ConvertCmykRow(const JSAMPLE* in, std::uint8_t* out, std::size_t width, bool inverted) {
    const unsigned flip = inverted ? 0 : 255;
    for (std::size_t x = 0; x < width; ++x) {
        const JSAMPLE* cmyk = in + 4 * x;
        const unsigned k = cmyk[3] ^ flip;
        PutPixel(out + 4 * x, Product(cmyk[2] ^ flip, k), Product(cmyk[1] ^ flip, k), Product(cmyk[0] ^ flip, k));
    }
}

// libjpeg sets the fourth byte of its blue, green, red, x output to 255; the
// picture's is 0.
void ClearFourthBytes(std::uint8_t* row, std::size_t width) {
    for (std::size_t x = 0; x < width; ++x)
        row[4 * x + 3] = 0;
}

// Starts decompression: a multi-scan file is taken in whole here, into
// libjpeg's own buffers. False when libjpeg raised an error or its input
// left it.
bool StartInLibrary(JpegDecompression& s) {
    if (setjmp(s.err.jump))
        return false;
    jpeg_start_decompress(&s.cinfo);
    return true;
}

// What ended a call into libjpeg: the source's own error, the scan check's
// refusal, or libjpeg's error.
[[noreturn]] void Fail(const JpegDecompression& s) {
    if (s.Input.Failure)
        std::rethrow_exception(s.Input.Failure);
    if (s.Input.Refused)
        throw PictureError(s.Input.Refusal());
    throw PictureError("JPEG error #" + std::to_string(s.err.pub.msg_code), s.err.text);
}

// Reads the next row into row (output_width * output_components samples);
// rowsRead becomes 1, or 0 if libjpeg had none. False when libjpeg raised an
// error.
bool ReadRowInLibrary(JpegDecompression& s, JSAMPLE* row, JDIMENSION& rowsRead) {
    if (setjmp(s.err.jump))
        return false;
    JSAMPROW rows[1] = {row};
    rowsRead = jpeg_read_scanlines(&s.cinfo, rows, 1);
    return true;
}

// Decodes every row into picture, which has the output's size. Gray and RGB
// files are decoded by libjpeg straight into the picture's rows as blue,
// green, red, x; CMYK files through a row of their own samples.
void ReadRows(JpegDecompression& s, TBitmap& picture) {
    const std::size_t width = s.cinfo.output_width;
    const bool cmyk = s.cinfo.out_color_space == JCS_CMYK;
    std::vector<JSAMPLE> samples(cmyk ? width * 4 : 0);
    // A file that holds Adobe's marker stores CMYK inverted.
    const bool inverted = s.cinfo.saw_Adobe_marker;
    while (s.cinfo.output_scanline < s.cinfo.output_height) {
        std::uint8_t* out = picture.ScanLine(static_cast<int>(s.cinfo.output_scanline));
        JDIMENSION rowsRead = 0;
        if (!ReadRowInLibrary(s, cmyk ? samples.data() : out, rowsRead))
            Fail(s);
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
std::int64_t CoefficientBytes(const jpeg_decompress_struct& cinfo) {
    if (!MultiScan(cinfo))
        return 0;
    std::int64_t bytes = 0;
    for (int ci = 0; ci < cinfo.num_components; ++ci) {
        const jpeg_component_info& c = cinfo.comp_info[ci];
        auto padded = [](std::int64_t blocks, int factor) { return (blocks + factor - 1) / factor * factor; };
        bytes += padded(c.width_in_blocks, c.h_samp_factor) * padded(c.height_in_blocks, c.v_samp_factor) *
                 std::int64_t{sizeof(JBLOCK)};
    }
    return bytes;
}

// The orientation tag of the first Exif APP1 segment that libjpeg kept, 1
// when there is none.
int Orientation(const jpeg_decompress_struct& cinfo) {
    static const char exif[] = "Exif";
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m != nullptr; m = m->next)
        if (m->marker == JPEG_APP0 + 1 && m->data_length >= sizeof exif && std::memcmp(m->data, exif, sizeof exif) == 0)
            return ExifOrientation(m->data, m->data_length);
    return 1;
}

// Reads the header and checks it, and the scans of a multi-scan file that
// can be looked ahead in; sets the orientation tag.
void ReadHeader(JpegDecompression& s) {
    if (!ReadHeaderInLibrary(s))
        Fail(s);
    RequirePictureSize(s.cinfo.output_width, s.cinfo.output_height);
    const J_COLOR_SPACE space = s.cinfo.out_color_space;
    if (space != JCS_GRAYSCALE && space != JCS_RGB && space != JCS_CMYK)
        throw PictureError("The JPEG file has " + std::to_string(s.cinfo.num_components) +
                           " colour components; only files of 1, 3 or 4 can be opened");
    if (CoefficientBytes(s.cinfo) > TJPEGImage::MaxCoefficientBytes)
        throw PictureError("The JPEG file would need more than " +
                           std::to_string(TJPEGImage::MaxCoefficientBytes >> 20) + " MB of memory to decode");
    if (MultiScan(s.cinfo) && s.Source->Size())
        CheckWholeFile(*s.Source);
    s.Input.CheckScans = true;
    s.Orientation = Orientation(s.cinfo);
}

} // namespace

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::LoadFromSource(std::unique_ptr<PictureSource> Source) {
    Decompression.reset();
    width = height = 0;
    auto s = std::make_unique<JpegDecompression>(std::move(Source));
    ReadHeader(*s);
    const bool swap = SwapsSides(s->Orientation);
    width = static_cast<int>(swap ? s->cinfo.output_height : s->cinfo.output_width);
    height = static_cast<int>(swap ? s->cinfo.output_width : s->cinfo.output_height);
    Decompression = std::move(s);
}

void TJPEGImage::AssignTo(TBitmap& target) {
    if (!Decompression)
        throw std::logic_error("TJPEGImage::AssignTo: no picture loaded");
    const std::unique_ptr<JpegDecompression> s = std::move(Decompression);
    // libjpeg's own conversion writes the picture's byte order.
    if (s->cinfo.out_color_space != JCS_CMYK)
        s->cinfo.out_color_space = JCS_EXT_BGRX;
    if (!StartInLibrary(*s))
        Fail(*s);
    TBitmap picture(static_cast<int>(s->cinfo.output_width), static_cast<int>(s->cinfo.output_height));
    ReadRows(*s, picture);
    OrientUpright(picture, s->Orientation);
    target.Assign(picture);
}
