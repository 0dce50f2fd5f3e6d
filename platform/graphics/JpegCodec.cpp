#include "JpegCodec.h"

#include "PictureError.h"
#include "PictureLimits.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <string>

#include <jpeglib.h>

namespace {

// libjpeg's error manager and the way back out of the library.
struct ErrorManager {
    jpeg_error_mgr pub; // first, so libjpeg's pointer converts back
    std::jmp_buf jump;
    bool tooManyScans;
};

struct ScanLimit {
    jpeg_progress_mgr pub; // first, as above
    int maxScans;
    ErrorManager* err;
};

// One libjpeg decompression, destroyed with its owner. The functions that
// call setjmp keep only plain data in their own frames, so a longjmp out of
// the library never skips a destructor.
struct Session {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    ScanLimit limit{};

    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() { jpeg_destroy_decompress(&cinfo); }
};

void ErrorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void IgnoreMessage(j_common_ptr, int) {}

// Progress monitor: libjpeg calls it at least once per scan and per row
// group while it takes in a multi-scan file.
void CheckScanCount(j_common_ptr cinfo) {
    auto* limit = reinterpret_cast<ScanLimit*>(cinfo->progress);
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > limit->maxScans) {
        limit->err->tooManyScans = true;
        std::longjmp(limit->err->jump, 1);
    }
}

// Creates the decompressor over data and reads the header up to the first
// scan. False when libjpeg raised an error.
bool ReadHeaderInLibrary(Session& s, const std::uint8_t* data, std::size_t size) {
    s.cinfo.err = jpeg_std_error(&s.err.pub);
    s.err.pub.error_exit = ErrorExit;
    s.err.pub.emit_message = IgnoreMessage;
    if (setjmp(s.err.jump))
        return false;
    jpeg_create_decompress(&s.cinfo);
    // Honoured by newer libjpeg-turbo releases only; ReadHeader checks the
    // one large buffer itself.
    s.cinfo.mem->max_memory_to_use = TJPEGImage::MaxWorkingMemory;
    jpeg_mem_src(&s.cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&s.cinfo, TRUE);
    jpeg_calc_output_dimensions(&s.cinfo);
    return true;
}

std::uint8_t Product(unsigned a, unsigned b) {
    return static_cast<std::uint8_t>((a * b + 127) / 255);
}

// One decoded row to blue, green, red, 0.
void ConvertRow(const JSAMPLE* in, std::uint8_t* out, JDIMENSION width, int components, bool invertedCmyk) {
    for (JDIMENSION x = 0; x < width; ++x, out += 4, in += components) {
        if (components == 1) {
            out[0] = out[1] = out[2] = in[0];
        } else if (components == 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        } else {
            unsigned flip = invertedCmyk ? 0 : 255;
            unsigned k = in[3] ^ flip;
            out[0] = Product(in[2] ^ flip, k);
            out[1] = Product(in[1] ^ flip, k);
            out[2] = Product(in[0] ^ flip, k);
        }
        out[3] = 0;
    }
}

// Starts decompression: a multi-scan file is taken in whole here, into
// libjpeg's own buffers. False when libjpeg raised an error or the scan limit
// was hit.
bool StartInLibrary(Session& s) {
    if (setjmp(s.err.jump))
        return false;
    jpeg_start_decompress(&s.cinfo);
    return true;
}

// Decodes every row into pixels (output_height rows of output_width * 4
// bytes), using row (output_width * output_components samples) in between.
// False when libjpeg raised an error.
bool ReadRowsInLibrary(Session& s, std::uint8_t* pixels, JSAMPLE* row) {
    if (setjmp(s.err.jump))
        return false;
    const std::size_t rowBytes = std::size_t{s.cinfo.output_width} * 4;
    // A file that holds Adobe's marker stores CMYK inverted.
    const bool inverted = s.cinfo.saw_Adobe_marker;
    while (s.cinfo.output_scanline < s.cinfo.output_height) {
        std::uint8_t* out = pixels + rowBytes * s.cinfo.output_scanline;
        JSAMPROW rows[1] = {row};
        // The memory source never suspends, so each call yields one row.
        if (jpeg_read_scanlines(&s.cinfo, rows, 1) != 1)
            break;
        ConvertRow(row, out, s.cinfo.output_width, s.cinfo.output_components, inverted);
    }
    return true;
}

PictureError Failure(const Session& s) {
    if (s.err.tooManyScans)
        return PictureError("The JPEG file has too many scans (more than " + std::to_string(s.limit.maxScans) + ")");
    return PictureError("JPEG error #" + std::to_string(s.err.pub.msg_code));
}

// Bytes of the whole-picture coefficient buffer libjpeg allocates for a
// progressive or multi-scan file (0 for a single-scan one): per component,
// its blocks padded to whole MCUs, 64 coefficients of 2 bytes each.
std::int64_t CoefficientBytes(const jpeg_decompress_struct& cinfo) {
    if (!cinfo.progressive_mode && cinfo.comps_in_scan >= cinfo.num_components)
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

void ReadHeader(Session& s, const std::vector<std::uint8_t>& data) {
    if (!ReadHeaderInLibrary(s, data.data(), data.size()))
        throw Failure(s);
    RequirePictureSize(s.cinfo.output_width, s.cinfo.output_height);
    const J_COLOR_SPACE space = s.cinfo.out_color_space;
    if (space != JCS_GRAYSCALE && space != JCS_RGB && space != JCS_CMYK)
        throw PictureError("The JPEG file has " + std::to_string(s.cinfo.num_components) +
                           " colour components; only files of 1, 3 or 4 can be opened");
    if (CoefficientBytes(s.cinfo) > TJPEGImage::MaxWorkingMemory)
        throw PictureError("The JPEG file would need more than " + std::to_string(TJPEGImage::MaxWorkingMemory >> 20) +
                           " MB of memory to decode");
}

} // namespace

int TJPEGImage::MaxScans(std::int64_t pixels) {
    const std::int64_t budget = std::int64_t{1} << 34;
    return static_cast<int>(std::clamp<std::int64_t>(budget / std::max<std::int64_t>(pixels, 1), 64, 1000));
}

void TJPEGImage::LoadFromMemory(std::vector<std::uint8_t> bytes) {
    data = std::move(bytes);
    Session s;
    ReadHeader(s, data);
}

void TJPEGImage::AssignTo(TBitmap& target) {
    Session s;
    ReadHeader(s, data);
    const int width = static_cast<int>(s.cinfo.output_width);
    const int height = static_cast<int>(s.cinfo.output_height);
    s.limit.pub.progress_monitor = CheckScanCount;
    s.limit.maxScans = MaxScans(std::int64_t{width} * height);
    s.limit.err = &s.err;
    s.cinfo.progress = &s.limit.pub;

    if (!StartInLibrary(s))
        throw Failure(s);
    TBitmap picture(width, height);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * static_cast<std::size_t>(s.cinfo.output_components));
    if (!ReadRowsInLibrary(s, picture.ScanLine(0), row.data()))
        throw Failure(s);
    target.Assign(picture);
}
