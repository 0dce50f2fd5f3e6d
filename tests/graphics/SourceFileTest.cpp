// Loading a picture from a name that is not a plain file, and saving to one:
// every route of the window and the command line reads through
// LoadPictureFile and writes through SavePictureFile.

#include "files/AwkwardFiles.h"

#include <BmpCodec.h>
#include <ByteSink.h>
#include <PictureError.h>
#include <PictureFormats.h>
#include <PictureSaving.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

class SourceFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quilto-sources-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

} // namespace

TEST_F(SourceFileTest, NamesThatAreNoRegularFileAreRefusedAtOnce) {
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {awkward::MakeFifo(dir / "x.png"), "Not a regular file"},
        {awkward::MakeFifo(dir / "x.bmp"), "Not a regular file"},
        {awkward::MakeLink(dir / "zero.bmp", "/dev/zero"), "Not a regular file"},
        {awkward::MakeLink(dir / "zero.jpg", "/dev/zero"), "Not a regular file"},
        {awkward::MakeFolder(dir / "folder.gif"), "Is a directory"},
        {awkward::MakeLink(dir / "folder.bmp", dir / "folder.gif"), "Is a directory"},
    };
    HangGuard guard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        TBitmap picture(2, 1);
        TBitmap before = picture;
        try {
            LoadPictureFile(c.path, picture);
            ADD_FAILURE() << "no error";
        } catch (const PictureError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + c.path + "\". " + c.reason);
        }
        EXPECT_TRUE(picture.SharesPixelsWith(before));
    }
}

TEST_F(SourceFileTest, SavingGoesThroughLinksAndRefusesWhatCannotBeWritten) {
    TBitmap picture(3, 2);
    picture.ScanLine(1)[4] = 200;
    struct Memory : ByteSink {
        void Write(const void* data, std::size_t size) override { bytes.append(static_cast<const char*>(data), size); }
        std::string bytes;
    } bmp;
    EncodeBmp(picture, bmp);
    awkward::CheckAwkwardTargets(dir, "old", bmp.bytes,
                                 [&](const std::string& path) { SavePictureFile(picture, path, SaveType::Bmp, 80); });
}
