// Loading a picture from a name that is not a plain file: every route of the
// window and the command line reads through LoadPictureFile.

#include "files/AwkwardFiles.h"

#include <PictureError.h>
#include <PictureFormats.h>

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
