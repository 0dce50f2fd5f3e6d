#include "graphics/JpegSource.h"

#include "graphics/PictureError.h"

#include <jerror.h>

namespace {

std::string TooManyScans(const std::string& Count) {
    return "The JPEG file has " + Count + " scans; at most " + std::to_string(JpegScanCheck::MaxScans) +
           " can be opened";
}

// Why Check refuses the file: "" when nothing is wrong; a whole file's count
// is named, a stream's only as more than the most.
std::string Refusal(const JpegScanCheck& Check, bool WholeFile) {
    if (Check.TooManyStrayBytes())
        return "The JPEG file is damaged (more than " + std::to_string(JpegScanCheck::MaxStrayBytes) +
               " bytes that are no marker between two segments)";
    if (Check.Scans() > JpegScanCheck::MaxScans)
        return TooManyScans(WholeFile ? std::to_string(Check.Scans())
                                      : "more than " + std::to_string(JpegScanCheck::MaxScans));
    if (Check.FaultyScan() != 0)
        return "The JPEG file is damaged (scan " + std::to_string(Check.FaultyScan()) +
               " does not go on from the scans before it)";
    return "";
}

JpegSource& SourceOf(j_decompress_ptr Info) {
    return *reinterpret_cast<JpegSource*>(Info->src);
}

// Reads the next chunk into the buffer and shows it to the check: how many
// bytes, 0 at the end, when the source threw or the check refused (Failure
// and Refused say which). Returns before libjpeg's error path is taken.
std::size_t ReadChunk(JpegSource& In) noexcept {
    std::size_t got = 0;
    try {
        got = In.Source->Read(In.Buffer.data(), In.Buffer.size());
    } catch (...) {
        In.Failure = std::current_exception();
        return 0;
    }
    In.Check.Take(In.Buffer.data(), got);
    const JpegScanCheck& check = In.Check;
    In.Refused = check.TooManyStrayBytes() ||
                 (In.CheckScans && (check.Scans() > JpegScanCheck::MaxScans || check.FaultyScan() != 0));
    return In.Refused ? 0 : got;
}

boolean FillInput(j_decompress_ptr Info) {
    JpegSource& in = SourceOf(Info);
    std::size_t got = ReadChunk(in);
    if (in.Failure || in.Refused)
        std::longjmp(*in.Jump, 1);
    if (got == 0) {
        if (in.StartOfFile)
            ERREXIT(Info, JERR_INPUT_EMPTY);
        WARNMS(Info, JWRN_JPEG_EOF);
        in.Buffer[0] = 0xFF;
        in.Buffer[1] = JPEG_EOI;
        got = 2;
    }
    in.StartOfFile = false;
    in.Manager.next_input_byte = in.Buffer.data();
    in.Manager.bytes_in_buffer = got;
    return TRUE;
}

// Skipped bytes are read all the same: the check must see every byte.
void SkipInput(j_decompress_ptr Info, long Count) {
    if (Count <= 0)
        return;
    JpegSource& in = SourceOf(Info);
    auto left = static_cast<std::size_t>(Count);
    while (left > in.Manager.bytes_in_buffer) {
        left -= in.Manager.bytes_in_buffer;
        in.Manager.bytes_in_buffer = 0;
        FillInput(Info);
    }
    in.Manager.next_input_byte += left;
    in.Manager.bytes_in_buffer -= left;
}

void NoAction(j_decompress_ptr) {}

} // namespace

void JpegSource::Attach(j_decompress_ptr Info, PictureSource& From, std::jmp_buf& To) {
    Source = &From;
    Jump = &To;
    Buffer.resize(BufferBytes);
    CheckScans = !From.Size().has_value();
    Manager.init_source = NoAction;
    Manager.fill_input_buffer = FillInput;
    Manager.skip_input_data = SkipInput;
    Manager.resync_to_restart = jpeg_resync_to_restart;
    Manager.term_source = NoAction;
    Manager.bytes_in_buffer = 0;
    Manager.next_input_byte = nullptr;
    Info->src = &Manager;
}

std::string JpegSource::Refusal() const {
    return ::Refusal(Check, false);
}

void CheckWholeFile(PictureSource& Source) {
    JpegScanCheck check;
    std::vector<std::uint8_t> chunk(JpegSource::BufferBytes);
    std::uint64_t at = 0;
    while (!check.Done()) {
        const std::size_t got = Source.ReadAt(at, chunk.data(), chunk.size());
        if (got == 0)
            break;
        check.Take(chunk.data(), got);
        at += got;
    }
    if (std::string refusal = Refusal(check, true); !refusal.empty())
        throw PictureError(refusal);
}
