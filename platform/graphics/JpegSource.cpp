#include "graphics/JpegSource.h"

#include "graphics/PictureError.h"

#include <jerror.h>

namespace {

std::string TooManyScans(const std::string& count) {
    return "The JPEG file has " + count + " scans; at most " + std::to_string(JpegScanCheck::MaxScans) +
           " can be opened";
}

// Why check refuses the file: "" when nothing is wrong; a whole file's count
// is named, a stream's only as more than the most.
std::string Refusal(const JpegScanCheck& check, bool wholeFile) {
    if (check.TooManyStrayBytes())
        return "The JPEG file is damaged (more than " + std::to_string(JpegScanCheck::MaxStrayBytes) +
               " bytes that are no marker between two segments)";
    if (check.Scans() > JpegScanCheck::MaxScans)
        return TooManyScans(wholeFile ? std::to_string(check.Scans())
                                      : "more than " + std::to_string(JpegScanCheck::MaxScans));
    if (check.FaultyScan() != 0)
        return "The JPEG file is damaged (scan " + std::to_string(check.FaultyScan()) +
               " does not go on from the scans before it)";
    return "";
}

JpegSource& SourceOf(j_decompress_ptr cinfo) {
    return *reinterpret_cast<JpegSource*>(cinfo->src);
}

// Reads the next chunk into the buffer and shows it to the check: how many
// bytes, 0 at the end, when the source threw or the check refused (failure
// and refused say which). Returns before libjpeg's error path is taken.
std::size_t ReadChunk(JpegSource& in) noexcept {
    std::size_t got = 0;
    try {
        got = in.source->Read(in.buffer.data(), in.buffer.size());
    } catch (...) {
        in.failure = std::current_exception();
        return 0;
    }
    in.check.Take(in.buffer.data(), got);
    const JpegScanCheck& check = in.check;
    in.refused = check.TooManyStrayBytes() ||
                 (in.checkScans && (check.Scans() > JpegScanCheck::MaxScans || check.FaultyScan() != 0));
    return in.refused ? 0 : got;
}

boolean FillInput(j_decompress_ptr cinfo) {
    JpegSource& in = SourceOf(cinfo);
    std::size_t got = ReadChunk(in);
    if (in.failure || in.refused)
        std::longjmp(*in.jump, 1);
    if (got == 0) {
        if (in.startOfFile)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        in.buffer[0] = 0xFF;
        in.buffer[1] = JPEG_EOI;
        got = 2;
    }
    in.startOfFile = false;
    in.pub.next_input_byte = in.buffer.data();
    in.pub.bytes_in_buffer = got;
    return TRUE;
}

// Skipped bytes are read all the same: the check must see every byte.
void SkipInput(j_decompress_ptr cinfo, long count) {
    if (count <= 0)
        return;
    JpegSource& in = SourceOf(cinfo);
    auto left = static_cast<std::size_t>(count);
    while (left > in.pub.bytes_in_buffer) {
        left -= in.pub.bytes_in_buffer;
        in.pub.bytes_in_buffer = 0;
        FillInput(cinfo);
    }
    in.pub.next_input_byte += left;
    in.pub.bytes_in_buffer -= left;
}

void NoAction(j_decompress_ptr) {}

} // namespace

void JpegSource::Attach(j_decompress_ptr cinfo, PictureSource& from, std::jmp_buf& to) {
    source = &from;
    jump = &to;
    buffer.resize(BufferBytes);
    checkScans = !from.Size().has_value();
    pub.init_source = NoAction;
    pub.fill_input_buffer = FillInput;
    pub.skip_input_data = SkipInput;
    pub.resync_to_restart = jpeg_resync_to_restart;
    pub.term_source = NoAction;
    pub.bytes_in_buffer = 0;
    pub.next_input_byte = nullptr;
    cinfo->src = &pub;
}

std::string JpegSource::Refusal() const {
    return ::Refusal(check, false);
}

void CheckWholeFile(PictureSource& source) {
    JpegScanCheck check;
    std::vector<std::uint8_t> chunk(JpegSource::BufferBytes);
    std::uint64_t at = 0;
    while (!check.Done()) {
        const std::size_t got = source.ReadAt(at, chunk.data(), chunk.size());
        if (got == 0)
            break;
        check.Take(chunk.data(), got);
        at += got;
    }
    if (std::string refusal = Refusal(check, true); !refusal.empty())
        throw PictureError(refusal);
}
