#include "graphics/JpegCodec.h"

#include "graphics/PictureError.h"

#include "files/ByteSink.h"

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

constexpr std::size_t OutputBufferSize = std::size_t{64} * 1024;

// Everything one compression needs, reached from libjpeg's callbacks through
// client_data. libjpeg may leave by longjmp at any call, so nothing here is
// an automatic object of a frame that the jump skips.
struct JpegWriter {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    jpeg_destination_mgr destination{};
    std::jmp_buf jump{};
    const TBitmap* picture = nullptr;
    int quality = 0;
    ByteSink* sink = nullptr;
    std::vector<std::uint8_t> output;
    // Where a row of copied and shared segments is put together.
    std::vector<std::uint8_t> spareRow;
    int errorCode = 0;
    char errorText[JMSG_LENGTH_MAX]{};
    std::exception_ptr writeError;
};

JpegWriter& WriterOf(j_common_ptr cinfo) {
    return *static_cast<JpegWriter*>(cinfo->client_data);
}

[[noreturn]] void OnError(j_common_ptr cinfo) {
    JpegWriter& writer = WriterOf(cinfo);
    writer.errorCode = cinfo->err->msg_code;
    cinfo->err->format_message(cinfo, writer.errorText);
    std::longjmp(writer.jump, 1);
}

// Compression warnings never reach the user.
void OnMessage(j_common_ptr) {}

// Hands count bytes of the output buffer to the sink. A sink that throws
// must not unwind through libjpeg: its exception is kept for after the
// compression and libjpeg is left by its own error path.
void Flush(j_compress_ptr cinfo, std::size_t count) {
    JpegWriter& writer = WriterOf(reinterpret_cast<j_common_ptr>(cinfo));
    bool failed = false;
    try {
        writer.sink->Write(writer.output.data(), count);
    } catch (...) {
        writer.writeError = std::current_exception();
        failed = true;
    }
    if (failed)
        std::longjmp(writer.jump, 1);
}

void ResetOutput(j_compress_ptr cinfo) {
    JpegWriter& writer = WriterOf(reinterpret_cast<j_common_ptr>(cinfo));
    cinfo->dest->next_output_byte = writer.output.data();
    cinfo->dest->free_in_buffer = writer.output.size();
}

boolean EmptyOutput(j_compress_ptr cinfo) {
    // libjpeg calls this with the whole buffer full, whatever free_in_buffer says.
    Flush(cinfo, OutputBufferSize);
    ResetOutput(cinfo);
    return TRUE;
}

void TerminateOutput(j_compress_ptr cinfo) {
    Flush(cinfo, OutputBufferSize - cinfo->dest->free_in_buffer);
}

void SetUp(JpegWriter& writer) {
    jpeg_compress_struct& cinfo = writer.cinfo;
    cinfo.dest = &writer.destination;
    cinfo.image_width = static_cast<JDIMENSION>(writer.picture->Width());
    cinfo.image_height = static_cast<JDIMENSION>(writer.picture->Height());
    // libjpeg reads the picture's rows as they are: blue, green, red and a
    // fourth byte it passes over. Its colour conversion gives the same
    // samples as from red, green, blue rows.
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    cinfo.dct_method = JDCT_FLOAT;
    // jpeg_set_quality itself counts 0 as 1 and anything above 100 as 100.
    jpeg_set_quality(&cinfo, writer.quality, TRUE);
}

// The one function that calls into libjpeg. Returns false after a libjpeg
// error or a failed write, with the compression object already destroyed.
bool Compress(JpegWriter& writer) {
    if (setjmp(writer.jump)) {
        jpeg_destroy_compress(&writer.cinfo);
        return false;
    }
    jpeg_create_compress(&writer.cinfo);
    SetUp(writer);
    jpeg_start_compress(&writer.cinfo, TRUE);
    while (writer.cinfo.next_scanline < writer.cinfo.image_height) {
        // libjpeg only reads the rows it is given.
        JSAMPROW rows[1] = {const_cast<JSAMPLE*>(
            writer.picture->ReadRow(static_cast<int>(writer.cinfo.next_scanline), writer.spareRow.data()))};
        jpeg_write_scanlines(&writer.cinfo, rows, 1);
    }
    jpeg_finish_compress(&writer.cinfo);
    jpeg_destroy_compress(&writer.cinfo);
    return true;
}

} // namespace

void EncodeJpeg(const TBitmap& picture, int jpegQuality, ByteSink& out) {
    if (picture.Empty())
        throw PictureError(EmptyPictureMessage);
    JpegWriter writer;
    writer.picture = &picture;
    writer.quality = jpegQuality & 0xFF;
    writer.sink = &out;
    writer.output.resize(OutputBufferSize);
    writer.spareRow.resize(picture.RowBytes());
    writer.cinfo.err = jpeg_std_error(&writer.errors);
    writer.errors.error_exit = OnError;
    writer.errors.output_message = OnMessage;
    writer.cinfo.client_data = &writer;
    writer.destination.init_destination = ResetOutput;
    writer.destination.empty_output_buffer = EmptyOutput;
    writer.destination.term_destination = TerminateOutput;
    if (Compress(writer))
        return;
    if (writer.writeError)
        std::rethrow_exception(writer.writeError);
    throw PictureError("JPEG error #" + std::to_string(writer.errorCode), writer.errorText);
}
