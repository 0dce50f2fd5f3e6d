#include "graphics/GifCodec.h"

#include "graphics/PictureError.h"

#include "files/ByteSink.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include <gif_lib.h>

// giflib writes the file: with no extension block it stamps "GIF87a", and
// for a screen of colour resolution 8 without a global table and an image
// with a 256-entry local table it gives the packed bytes 0x77 and 0x87.

namespace {

constexpr int MaxGifSide = 65535;
constexpr std::size_t FlushSize = std::size_t{64} * 1024;

// Level 0..5 of one channel value: (value + 3) div 51.
constexpr std::array<std::uint8_t, 256> MakeLevels() {
    std::array<std::uint8_t, 256> levels{};
    for (int value = 0; value < 256; ++value)
        levels[static_cast<std::size_t>(value)] = static_cast<std::uint8_t>((value + 3) / 51);
    return levels;
}
constexpr std::array<std::uint8_t, 256> Levels = MakeLevels();

// Entries 0..215 the colour cube, 216..255 black.
std::array<GifColorType, 256> CubeColours() {
    std::array<GifColorType, 256> colours{};
    for (int i = 0; i < 216; ++i) {
        colours[static_cast<std::size_t>(i)].Red = static_cast<GifByteType>(i / 36 * 51);
        colours[static_cast<std::size_t>(i)].Green = static_cast<GifByteType>(i / 6 % 6 * 51);
        colours[static_cast<std::size_t>(i)].Blue = static_cast<GifByteType>(i % 6 * 51);
    }
    return colours;
}

void ReduceRow(const std::uint8_t* Bgrx, int Width, GifPixelType* Indices) {
    for (int x = 0; x < Width; ++x, Bgrx += 4)
        Indices[x] = static_cast<GifPixelType>(36 * Levels[Bgrx[2]] + 6 * Levels[Bgrx[1]] + Levels[Bgrx[0]]);
}

// Collects giflib's many small writes and passes them on in large pieces.
// The sink may throw, giflib must not see it: the first failure is kept, and
// from then on every write reports 0 bytes to giflib.
struct GifOutput {
    ByteSink* Sink = nullptr;
    std::vector<GifByteType> Pending;
    std::exception_ptr WriteError;

    void Flush() noexcept {
        if (WriteError || Pending.empty())
            return;
        try {
            Sink->Write(Pending.data(), Pending.size());
        } catch (...) {
            WriteError = std::current_exception();
        }
        Pending.clear();
    }
};

int WriteToOutput(GifFileType* Gif, const GifByteType* Data, int Size) noexcept {
    auto& output = *static_cast<GifOutput*>(Gif->UserData);
    if (output.WriteError)
        return 0;
    try {
        output.Pending.insert(output.Pending.end(), Data, Data + Size);
    } catch (...) {
        output.WriteError = std::current_exception();
        return 0;
    }
    if (output.Pending.size() >= FlushSize)
        output.Flush();
    return output.WriteError ? 0 : Size;
}

std::string GifMessage(int ErrorCode) {
    const char* text = GifErrorString(ErrorCode);
    return "GIF error: " + (text ? std::string(text) : std::to_string(ErrorCode));
}

// Owns the giflib file object; closes it, trailer and all, exactly once.
class GifFile {
  public:
    explicit GifFile(GifOutput& Output) {
        int error = 0;
        Gif = EGifOpen(&Output, WriteToOutput, &error);
        if (Gif == nullptr)
            throw PictureError(GifMessage(error));
    }
    ~GifFile() { Close(); }
    GifFile(const GifFile&) = delete;
    GifFile& operator=(const GifFile&) = delete;

    GifFileType* Get() const { return Gif; }
    int Close() {
        int error = E_GIF_SUCCEEDED;
        if (Gif != nullptr && EGifCloseFile(Gif, &error) == GIF_OK)
            error = E_GIF_SUCCEEDED;
        Gif = nullptr;
        return error;
    }

  private:
    GifFileType* Gif = nullptr;
};

// Turns a failed giflib call into an exception: the sink's own when a write
// failed, otherwise giflib's message.
void Check(const GifOutput& Output, int ErrorCode) {
    if (Output.WriteError)
        std::rethrow_exception(Output.WriteError);
    if (ErrorCode != E_GIF_SUCCEEDED)
        throw PictureError(GifMessage(ErrorCode));
}

void CheckCall(const GifOutput& Output, GifFileType* Gif, int Result) {
    Check(Output, Result == GIF_OK ? E_GIF_SUCCEEDED : Gif->Error);
}

void WriteImage(const TBitmap& Picture, GifFile& File, const GifOutput& Output, const RowProgress& Progress) {
    GifFileType* gif = File.Get();
    const int width = Picture.Width(), height = Picture.Height();
    EGifSetGifVersion(gif, false);
    CheckCall(Output, gif, EGifPutScreenDesc(gif, width, height, 8, 0, nullptr));
    std::array<GifColorType, 256> colours = CubeColours();
    ColorMapObject* table = GifMakeMapObject(256, colours.data());
    if (table == nullptr)
        Check(Output, E_GIF_ERR_NOT_ENOUGH_MEM);
    // giflib keeps a copy of the table.
    int result = EGifPutImageDesc(gif, 0, 0, width, height, false, table);
    GifFreeMapObject(table);
    CheckCall(Output, gif, result);
    std::vector<GifPixelType> indices(static_cast<std::size_t>(width));
    std::vector<std::uint8_t> spare(Picture.RowBytes());
    for (int y = 0; y < height; ++y) {
        ReduceRow(Picture.ReadRow(y, spare.data()), width, indices.data());
        CheckCall(Output, gif, EGifPutLine(gif, indices.data(), width));
        if (Progress)
            Progress(y + 1);
    }
}

} // namespace

void EncodeGif(const TBitmap& Picture, ByteSink& Out, const RowProgress& Progress) {
    if (Picture.Empty())
        throw PictureError(EmptyPictureMessage);
    if (Picture.Width() > MaxGifSide || Picture.Height() > MaxGifSide)
        throw PictureError("A GIF picture can be at most 65535 pixels wide and high");
    GifOutput output;
    output.Sink = &Out;
    output.Pending.reserve(FlushSize + 256);
    GifFile file(output);
    WriteImage(Picture, file, output, Progress);
    int closeError = file.Close();
    output.Flush();
    Check(output, closeError);
}
