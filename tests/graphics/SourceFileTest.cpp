// Loading a picture from a name that is not a plain file, and saving to one:
// every route of the window and the command line reads through
// LoadPictureFile and writes through SavePictureFile.

#include "tests/files/AwkwardFiles.h"
#include "tests/graphics/DecoderFixtures.h"
#include "tests/graphics/ModernFixtures.h"

#include "files/ByteSink.h"
#include "graphics/BmpCodec.h"
#include "graphics/PictureError.h"
#include "graphics/PictureFormats.h"
#include "graphics/PictureSaving.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Gives each test a new folder under the system's temporary one and removes it afterwards, so
// tests can use the same file names without meeting each other's files.
class SourceFileTest : public ::testing::Test {
  protected:
    std::string Write(const std::string& Name, const Bytes& Bytes) const {
        std::string path = (Dir / Name).string();
        WriteFile(path, Bytes);
        return path;
    }
    static void WriteFile(const std::string& Path, const Bytes& Bytes) {
        // The stream is a temporary that ends with this statement, so the file is flushed and
        // closed before a caller reads it by its path.
        std::ofstream(Path, std::ios::binary)
            .write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    }
    void SetUp() override {
        // mkdtemp writes the folder's real name over the six X in place, so it needs a writable
        // string, and Dir is set only after the call.
        std::string pattern = (fs::temp_directory_path() / "quilto-sources-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
    }
    // remove_all deletes a link itself without following it, so /dev/zero is untouched by the
    // links made to it.
    void TearDown() override { fs::remove_all(Dir); }
    fs::path Dir;
};

} // namespace

TEST_F(SourceFileTest, NamesThatAreNoRegularFileAreRefusedAtOnce) {
    struct Case {
        std::string Path;
        const char* Reason;
    };
    // The entries are built in order, and the last needs that: it links to the folder that the
    // entry before it makes.
    const Case cases[] = {
        {awkward::MakeFifo(Dir / "x.png"), "Not a regular file"},
        {awkward::MakeFifo(Dir / "x.bmp"), "Not a regular file"},
        {awkward::MakeLink(Dir / "zero.bmp", "/dev/zero"), "Not a regular file"},
        {awkward::MakeLink(Dir / "zero.jpg", "/dev/zero"), "Not a regular file"},
        {awkward::MakeFolder(Dir / "folder.gif"), "Is a directory"},
        {awkward::MakeLink(Dir / "folder.bmp", Dir / "folder.gif"), "Is a directory"},
    };
    // Opening a FIFO for reading normally waits for a writer, and /dev/zero never ends: a loader
    // that began to read before checking the kind of file would not come back.
    HangGuard guard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        TBitmap picture(2, 1);
        // The copy shares the picture's pixels, so the check after the load notices even a
        // replacement by an equal picture.
        TBitmap before = picture;
        try {
            LoadPictureFile(c.Path, picture);
            ADD_FAILURE() << "no error";
        } catch (const PictureError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + c.Path + "\". " + c.Reason);
        }
        EXPECT_TRUE(picture.SharesPixelsWithForTests(before));
    }
}

TEST_F(SourceFileTest, SavingGoesThroughLinksAndRefusesWhatCannotBeWritten) {
    TBitmap picture(3, 2);
    // Byte 4 of row 1 is the first byte of pixel 1, at 4 bytes a pixel; it keeps the picture from
    // being uniform.
    picture.ScanLine(1)[4] = 200;
    struct Memory : ByteSink {
        void Write(const void* Data, std::size_t Size) override {
            Written.append(static_cast<const char*>(Data), Size);
        }
        std::string Written;
    } bmp;
    // Encoding the same picture into memory first gives the bytes expected of a save, without
    // going through SavePictureFile.
    EncodeBmp(picture, bmp);
    awkward::CheckAwkwardTargets(Dir, "old", bmp.Written,
                                 [&](const std::string& Path) { SavePictureFile(picture, Path, SaveType::Bmp, 80); });
}

TEST_F(SourceFileTest, TheHeaderTellsThePictureSizeWithoutDecoding) {
    Bytes png = MakePng({3, 2, 2, 8, false, {Bytes(9, 1), Bytes(9, 2)}, {}, {}});
    Bytes claiming = png;
    // The width lies in bytes 16 to 19, highest byte first, so 00 00 00 03 becomes 00 1F 00 03.
    // The chunk's checksum is left stale, and the size is still expected.
    claiming[17] = 0x1F; // width 0x1F0003, the rest of the file as it was
    Bytes jpeg = MakeJpeg({9, 5, 3, Bytes(std::size_t{9} * 5 * 3, 100)});
    // The screen is 40 x 30 and its only frame 10 x 10 at (5, 5): the size wanted is the screen's.
    Bytes gif = MakeGif({40, 30, Bytes(6, 0), {{5, 5, 10, 10, false, {}, Bytes(100, 1)}}});
    TBitmap picture(7, 4);
    struct : ByteSink {
        void Write(const void* Data, std::size_t Size) override {
            Written.insert(Written.end(), static_cast<const std::uint8_t*>(Data),
                           static_cast<const std::uint8_t*>(Data) + Size);
        }
        Bytes Written;
    } bmp;
    EncodeBmp(picture, bmp);
    struct Case {
        std::string Path;
        std::optional<PictureSize> Size;
    };
    HangGuard guard;
    // The ending picks the header to look for, so PNG bytes named .jpg, .heif or .tif give no
    // size. The 20 bytes of short.png end after the width, before the height. A FIFO or a missing
    // file gives no size either, not an exception.
    const Case cases[] = {
        {Write("a.png", png), PictureSize{3, 2}},
        {Write("claims.png", claiming), PictureSize{0x1F0003, 2}},
        {Write("a.JPEG", jpeg), PictureSize{9, 5}},
        {Write("a.gif", gif), PictureSize{40, 30}},
        {Write("a.bmp", bmp.Written), PictureSize{7, 4}},
        {Write("a.webp", MakeWebp({6, 5, Bytes(std::size_t{6} * 5 * 4, 9), true, false})), PictureSize{6, 5}},
        {Write("frames.WEBP", MakeAnimatedWebp(12, 10, {{2, 2, {2, 2, Bytes(16, 9), true, false}}})),
         PictureSize{12, 10}},
        {Write("turned.heic", MakeHeif({false, 32, 16, Quarters(32, 16, {0, 0, 0, 0}), 8, 50, 6, 0, {}})),
         PictureSize{16, 32}},
        {Write("a.avif", MakeHeif({true, 16, 8, Quarters(16, 8, {0, 0, 0, 0}), 8, 50, 1, 0, {}})), PictureSize{16, 8}},
        {Write("png.heif", png), std::nullopt},
        {Write("short.webp", Bytes{'R', 'I', 'F', 'F'}), std::nullopt},
        {Write("short.png", Bytes(png.begin(), png.begin() + 20)), std::nullopt},
        {Write("png.jpg", png), std::nullopt},
        {Write("a.tif", png), std::nullopt},
        {awkward::MakeFifo(Dir / "fifo.png"), std::nullopt},
        {(Dir / "missing.png").string(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        std::optional<PictureSize> size = PictureSizeFromHeader(c.Path);
        // This must stop the test on a mismatch: the lines below read c.Size whenever size is set.
        ASSERT_EQ(size.has_value(), c.Size.has_value());
        if (size) {
            EXPECT_EQ(size->Width, c.Size->Width);
            EXPECT_EQ(size->Height, c.Size->Height);
        }
    }
}
