// The reference of the finder's benchmark: Tesseract's own reading of a
// whole page through the library's API, as the tesseract command reads it
// (automatic page segmentation, the picture read by Leptonica), with
// nothing of ours around it. bench/find_score.py times it beside
// quilto-cli find on the same picture.
//
//   quilto_tesseract_page PICTURE [LANGUAGES]
//
// prints the text read (UTF-8); LANGUAGES defaults to eng+chi_sim. Exit 0
// when read, 1 when the picture or the language data could not be loaded.

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <cstdio>
#include <memory>

namespace {

struct PixFree {
    void operator()(Pix* Picture) const { pixDestroy(&Picture); }
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: quilto_tesseract_page PICTURE [LANGUAGES]\n");
        return 2;
    }
    const std::unique_ptr<Pix, PixFree> picture(pixRead(argv[1]));
    if (!picture) {
        std::fprintf(stderr, "quilto_tesseract_page: cannot read %s\n", argv[1]);
        return 1;
    }
    tesseract::TessBaseAPI reader;
    if (reader.Init(nullptr, argc == 3 ? argv[2] : "eng+chi_sim") != 0) {
        std::fprintf(stderr, "quilto_tesseract_page: cannot load the language data\n");
        return 1;
    }
    reader.SetPageSegMode(tesseract::PSM_AUTO);
    reader.SetImage(picture.get());
    const std::unique_ptr<char[]> text(reader.GetUTF8Text());
    reader.End();
    if (!text) {
        return 1;
    }
    std::fputs(text.get(), stdout);
    return 0;
}
