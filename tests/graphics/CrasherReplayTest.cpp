// Every file that ever crashed, hung or exhausted a decoder under the fuzzer
// (tests/data/crashers/, decoder chosen by the file's ending) must now load
// as the window loads it: a picture or a PictureError, nothing else.

#include "graphics/PictureError.h"
#include "graphics/PictureFormats.h"
#include "graphics/TBitmap.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(CrasherReplay, EverySavedInputLoadsOrIsRefused) {
    const fs::path folder = fs::path(__FILE__).parent_path().parent_path() / "data" / "crashers";
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    int replayed = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().filename().string().front() == '.')
            continue;
        const std::string path = entry.path().string();
        SCOPED_TRACE(path);
        ASSERT_NE(DecoderKindForName(path), PictureKind::None) << "no decoder for this ending";
        TBitmap picture;
        try {
            LoadPictureFile(path, picture);
        } catch (const PictureError&) {
        }
        ++replayed;
    }
    if (replayed == 0)
        GTEST_SKIP() << "no saved crashers";
}
