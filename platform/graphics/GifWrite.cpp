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

void ReduceRow(const std::uint8_t* bgrx, int width, GifPixelType* indices) {
    for (int x = 0; x < width; ++x, bgrx += 4)
        indices[x] = static_cast<GifPixelType>(36 * Levels[bgrx[2]] + 6 * Levels[bgrx[1]] + Levels[bgrx[0]]);
}

// Collects giflib's many small writes and passes them on in large pieces.
// The sink may throw, giflib must not see it: the first failure is kept, and
// from then on every write reports 0 bytes to giflib.
struct GifOutput {
    ByteSink* sink = nullptr;
    std::vector<GifByteType> pending;
    std::exception_ptr writeError;

    void Flush() noexcept {
        if (writeError || pending.empty())
            return;
        try {
            sink->Write(pending.data(), pending.size());
        } catch (...) {
            writeError = std::current_exception();
        }
        pending.clear();
    }
};

int WriteToOutput(GifFileType* gif, const GifByteType* data, int size) noexcept {
    auto& output = *static_cast<GifOutput*>(gif->UserData);
    if (output.writeError)
        return 0;
    try {
        output.pending.insert(output.pending.end(), data, data + size);
    } catch (...) {
        output.writeError = std::current_exception();
        return 0;
    }
    if (output.pending.size() >= FlushSize)
        output.Flush();
    return output.writeError ? 0 : size;
}

std::string GifMessage(int errorCode) {
    const char* text = GifErrorString(errorCode);
    return "GIF error: " + (text ? std::string(text) : std::to_string(errorCode));
}

// Owns the giflib file object; closes it, trailer and all, exactly once.
class GifFile {
  public:
    explicit GifFile(GifOutput& output) {
        int error = 0;
        gif = EGifOpen(&output, WriteToOutput, &error);
        if (gif == nullptr)
            throw PictureError(GifMessage(error));
    }
    ~GifFile() { Close(); }
    GifFile(const GifFile&) = delete;
    GifFile& operator=(const GifFile&) = delete;

    GifFileType* Get() const { return gif; }
    int Close() {
        int error = E_GIF_SUCCEEDED;
        if (gif != nullptr && EGifCloseFile(gif, &error) == GIF_OK)
            error = E_GIF_SUCCEEDED;
        gif = nullptr;
        return error;
    }

  private:
    GifFileType* gif = nullptr;
};

// Turns a failed giflib call into an exception: the sink's own when a write
// failed, otherwise giflib's message.
void Check(const GifOutput& output, int errorCode) {
    if (output.writeError)
        std::rethrow_exception(output.writeError);
    if (errorCode != E_GIF_SUCCEEDED)
        throw PictureError(GifMessage(errorCode));
}

void CheckCall(const GifOutput& output, GifFileType* gif, int result) {
    Check(output, result == GIF_OK ? E_GIF_SUCCEEDED : gif->Error);
}

void WriteImage(const TBitmap& picture, GifFile& file, const GifOutput& output) {
    GifFileType* gif = file.Get();
    const int width = picture.Width(), height = picture.Height();
    EGifSetGifVersion(gif, false);
    CheckCall(output, gif, EGifPutScreenDesc(gif, width, height, 8, 0, nullptr));
    std::array<GifColorType, 256> colours = CubeColours();
    ColorMapObject* table = GifMakeMapObject(256, colours.data());
    if (table == nullptr)
        Check(output, E_GIF_ERR_NOT_ENOUGH_MEM);
    // giflib keeps a copy of the table.
    int result = EGifPutImageDesc(gif, 0, 0, width, height, false, table);
    GifFreeMapObject(table);
    CheckCall(output, gif, result);
    std::vector<GifPixelType> indices(static_cast<std::size_t>(width));
    std::vector<std::uint8_t> spare(picture.RowBytes());
    for (int y = 0; y < height; ++y) {
        ReduceRow(picture.ReadRow(y, spare.data()), width, indices.data());
        CheckCall(output, gif, EGifPutLine(gif, indices.data(), width));
    }
}

} // namespace

void EncodeGif(const TBitmap& picture, ByteSink& out) {
    if (picture.Empty())
        throw PictureError(EmptyPictureMessage);
    if (picture.Width() > MaxGifSide || picture.Height() > MaxGifSide)
        throw PictureError("A GIF picture can be at most 65535 pixels wide and high");
    GifOutput output;
    output.sink = &out;
    output.pending.reserve(FlushSize + 256);
    GifFile file(output);
    WriteImage(picture, file, output);
    int closeError = file.Close();
    output.Flush();
    Check(output, closeError);
}
