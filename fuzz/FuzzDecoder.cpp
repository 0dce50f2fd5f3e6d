// One libFuzzer target per decoder (QUILTO_FUZZ_KIND: Bmp, Jpeg, Png or Gif),
// each decoding the input exactly as the window loads a file of that kind.

#include <BmpCodec.h>
#include <PictureError.h>
#include <PictureFormats.h>
#include <TBitmap.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr PictureKind kind = PictureKind::QUILTO_FUZZ_KIND;
    try {
        TBitmap picture;
        if (kind == PictureKind::Bmp) {
            picture = DecodeBmp(data, size);
        } else {
            std::unique_ptr<TPictureDecoder> decoder = CreateDecoder(kind);
            decoder->LoadFromMemory(std::vector<std::uint8_t>(data, data + size));
            decoder->AssignTo(picture);
        }
    } catch (const PictureError&) {
    }
    return 0;
}
