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
    jpeg_compress_struct Cinfo{};
    jpeg_error_mgr Errors{};
    jpeg_destination_mgr Destination{};
    std::jmp_buf Jump{};
    const TBitmap* Picture = nullptr;
    const RowProgress* Progress = nullptr;
    int Quality = 0;
    ByteSink* Sink = nullptr;
    std::vector<std::uint8_t> Output;
    // Where a row of copied and shared segments is put together.
    std::vector<std::uint8_t> SpareRow;
    int ErrorCode = 0;
    char ErrorText[JMSG_LENGTH_MAX]{};
    std::exception_ptr WriteError;
};

JpegWriter& WriterOf(j_common_ptr Cinfo) {
    return *static_cast<JpegWriter*>(Cinfo->client_data);
}

[[noreturn]] void OnError(j_common_ptr Cinfo) {
    JpegWriter& writer = WriterOf(Cinfo);
    writer.ErrorCode = Cinfo->err->msg_code;
    Cinfo->err->format_message(Cinfo, writer.ErrorText);
    std::longjmp(writer.Jump, 1);
}

// Compression warnings never reach the user.
void OnMessage(j_common_ptr) {}

// Hands count bytes of the output buffer to the sink. A sink that throws
// must not unwind through libjpeg: its exception is kept for after the
// compression and libjpeg is left by its own error path.
void Flush(j_compress_ptr Cinfo, std::size_t Count) {
    JpegWriter& writer = WriterOf(reinterpret_cast<j_common_ptr>(Cinfo));
    bool failed = false;
    try {
        writer.Sink->Write(writer.Output.data(), Count);
    } catch (...) {
        writer.WriteError = std::current_exception();
        failed = true;
    }
    if (failed)
        std::longjmp(writer.Jump, 1);
}

void ResetOutput(j_compress_ptr Cinfo) {
    JpegWriter& writer = WriterOf(reinterpret_cast<j_common_ptr>(Cinfo));
    Cinfo->dest->next_output_byte = writer.Output.data();
    Cinfo->dest->free_in_buffer = writer.Output.size();
}

boolean EmptyOutput(j_compress_ptr Cinfo) {
    // libjpeg calls this with the whole buffer full, whatever free_in_buffer says.
    Flush(Cinfo, OutputBufferSize);
    ResetOutput(Cinfo);
    return TRUE;
}

void TerminateOutput(j_compress_ptr Cinfo) {
    Flush(Cinfo, OutputBufferSize - Cinfo->dest->free_in_buffer);
}

void SetUp(JpegWriter& Writer) {
    jpeg_compress_struct& cinfo = Writer.Cinfo;
    cinfo.dest = &Writer.Destination;
    cinfo.image_width = static_cast<JDIMENSION>(Writer.Picture->Width());
    cinfo.image_height = static_cast<JDIMENSION>(Writer.Picture->Height());
    // libjpeg reads the picture's rows as they are: blue, green, red and a
    // fourth byte it passes over. Its colour conversion gives the same
    // samples as from red, green, blue rows.
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    cinfo.dct_method = JDCT_FLOAT;
    // jpeg_set_quality itself counts 0 as 1 and anything above 100 as 100.
    jpeg_set_quality(&cinfo, Writer.Quality, TRUE);
}

// Tells the progress how many rows libjpeg has taken; false, with what it
// threw kept for after the compression, when it threw.
bool Report(JpegWriter& Writer) {
    if (!*Writer.Progress)
        return true;
    try {
        (*Writer.Progress)(static_cast<int>(Writer.Cinfo.next_scanline));
    } catch (...) {
        Writer.WriteError = std::current_exception();
        return false;
    }
    return true;
}

// The one function that calls into libjpeg. Returns false after a libjpeg
// error or a failed write, with the compression object already destroyed.
bool Compress(JpegWriter& Writer) {
    if (setjmp(Writer.Jump)) {
        jpeg_destroy_compress(&Writer.Cinfo);
        return false;
    }
    jpeg_create_compress(&Writer.Cinfo);
    SetUp(Writer);
    jpeg_start_compress(&Writer.Cinfo, TRUE);
    while (Writer.Cinfo.next_scanline < Writer.Cinfo.image_height) {
        // libjpeg only reads the rows it is given.
        JSAMPROW rows[1] = {const_cast<JSAMPLE*>(
            Writer.Picture->ReadRow(static_cast<int>(Writer.Cinfo.next_scanline), Writer.SpareRow.data()))};
        jpeg_write_scanlines(&Writer.Cinfo, rows, 1);
        if (!Report(Writer)) {
            jpeg_destroy_compress(&Writer.Cinfo);
            return false;
        }
    }
    jpeg_finish_compress(&Writer.Cinfo);
    jpeg_destroy_compress(&Writer.Cinfo);
    return true;
}

} // namespace

void EncodeJpeg(const TBitmap& Picture, int JpegQuality, ByteSink& Out, const RowProgress& Progress) {
    if (Picture.Empty())
        throw PictureError(EmptyPictureMessage);
    JpegWriter writer;
    writer.Picture = &Picture;
    writer.Progress = &Progress;
    writer.Quality = JpegQuality & 0xFF;
    writer.Sink = &Out;
    writer.Output.resize(OutputBufferSize);
    writer.SpareRow.resize(Picture.RowBytes());
    writer.Cinfo.err = jpeg_std_error(&writer.Errors);
    writer.Errors.error_exit = OnError;
    writer.Errors.output_message = OnMessage;
    writer.Cinfo.client_data = &writer;
    writer.Destination.init_destination = ResetOutput;
    writer.Destination.empty_output_buffer = EmptyOutput;
    writer.Destination.term_destination = TerminateOutput;
    if (Compress(writer))
        return;
    if (writer.WriteError)
        std::rethrow_exception(writer.WriteError);
    throw PictureError("JPEG error #" + std::to_string(writer.ErrorCode), writer.ErrorText);
}
