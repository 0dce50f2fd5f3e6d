// The decoders read a picture as a stream, as far as it needs at each point:
// a file that fails early costs what its first bytes cost, whatever its
// size; a stream without a size decodes as the same bytes in a file do; and
// what the source throws comes out of every decoder, not through the C
// libraries.

#include "tests/graphics/DecoderFixtures.h"

#include "graphics/MemorySource.h"
#include "graphics/PictureError.h"
#include "graphics/PictureFormats.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <png.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Bytes this process has read so far, as the system counts them (rchar).
std::uint64_t BytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    throw std::runtime_error("no /proc/self/io");
}

class SparseFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quilto-sparse-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
    }
    void TearDown() override { fs::remove_all(Dir); }
    // A file of Size bytes named Name: Head, then zeros that take no room on
    // the disk.
    std::string Sparse(const std::string& Name, const Bytes& Head, std::uint64_t Size) const {
        std::string path = (Dir / Name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(Head.data()), static_cast<std::streamsize>(Head.size()));
        fs::resize_file(path, Size);
        return path;
    }
    fs::path Dir;
};

// The headers and colour table of a 100 x 100 RLE8 bitmap; its runs follow.
Bytes RleHeaders() {
    Bytes b(54 + 1024);
    auto put = [&b](std::size_t At, std::uint32_t V) {
        for (std::size_t i = 0; i < 4; ++i)
            b[At + i] = static_cast<std::uint8_t>(V >> 8 * i);
    };
    b[0] = 'B';
    b[1] = 'M';
    put(10, static_cast<std::uint32_t>(b.size()));
    put(14, 40);
    put(18, 100);
    put(22, 100);
    put(26, 1 | 8 << 16); // planes, bits
    put(30, 1);           // RLE8
    return b;
}

// A file whose size the decoders know, holding Contents, whose reads fail
// from byte FailAt on, as a disk that fails does.
class FailingFile : public PictureSource {
  public:
    FailingFile(Bytes Contents, std::size_t FailAt) : Held(std::move(Contents)), Limit(FailAt) {}
    std::size_t Peek(std::uint8_t* Out, std::size_t Count) override { return ReadAt(Position(), Out, Count); }
    std::optional<std::uint64_t> Size() const override { return Held.size(); }
    std::size_t ReadAt(std::uint64_t Offset, std::uint8_t* Out, std::size_t Count) override {
        if (Offset + Count > Limit)
            throw PictureError("Cannot open file \"/x\". Input/output error");
        return MemorySource(Held.data(), Held.size()).ReadAt(Offset, Out, Count);
    }

  private:
    std::size_t ReadBytes(std::uint8_t* Out, std::size_t Count) override {
        const std::size_t count = std::min<std::size_t>(Count, Held.size() - Position());
        return ReadAt(Position(), Out, count);
    }
    Bytes Held;
    std::size_t Limit;
};

Bytes RgbRows(int Width, int Height) {
    Bytes samples;
    for (int i = 0; i < Width * Height * 3; ++i)
        samples.push_back(static_cast<std::uint8_t>(i * 7 + i / 5));
    return samples;
}

// One picture file of each kind, of Width x Height, rows of varied colours.
struct Sample {
    const char* What;
    PictureKind Kind;
    Bytes File;
};

std::vector<Sample> Samples(int Width, int Height) {
    const Bytes rgb = RgbRows(Width, Height);
    const std::ptrdiff_t stride = 3 * static_cast<std::ptrdiff_t>(Width);
    std::vector<Bytes> rows(static_cast<std::size_t>(Height));
    for (int y = 0; y < Height; ++y)
        rows[static_cast<std::size_t>(y)].assign(rgb.begin() + stride * y, rgb.begin() + stride * (y + 1));
    Bytes indices(rgb.begin(), rgb.begin() + static_cast<std::ptrdiff_t>(Width) * Height);
    for (std::uint8_t& index : indices)
        index &= 7;
    const Bytes table = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9, 80, 80, 80, 1, 2, 3, 4, 5, 6};
    return {
        {"baseline JPEG", PictureKind::Jpeg, MakeJpeg({Width, Height, 3, rgb})},
        {"progressive JPEG", PictureKind::Jpeg, MakeJpeg({Width, Height, 3, rgb, true})},
        {"PNG", PictureKind::Png, MakePng({Width, Height, PNG_COLOR_TYPE_RGB, 8, false, rows, {}, {}})},
        {"interlaced PNG", PictureKind::Png, MakePng({Width, Height, PNG_COLOR_TYPE_RGB, 8, true, rows, {}, {}})},
        {"GIF", PictureKind::Gif, MakeGif({Width, Height, table, {{0, 0, Width, Height, false, {}, indices}}})},
    };
}

} // namespace

TEST_F(SparseFileTest, FilesOfSeveralGigabytesAreRefusedFromTheirFirstBytes) {
    constexpr std::uint64_t size = std::uint64_t{6} << 30;
    struct Case {
        const char* Name;
        Bytes Head;
        std::string Message;
    };
    const Case cases[] = {
        {"x.bmp", {}, "Bitmap image is not valid"},
        {"x.jpg", {}, "JPEG error #53"},
        {"x.png", {}, "PNG error: Not a PNG file"},
        {"x.gif", {}, "GIF error: Data is not in GIF format"},
        {"signature.bmp", {'B', 'M'}, "Bitmap image is not valid"},
        {"signature.jpeg",
         {0xFF, 0xD8, 0xFF},
         "The JPEG file is damaged (more than 65535 bytes that are no marker between two segments)"},
        {"signature.png",
         {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'},
         "PNG error: [00][00][00][00]: invalid chunk type"},
        {"signature.gif", {'G', 'I', 'F', '8', '9', 'a'}, "GIF error: Wrong record type detected"},
        // The runs of 100 x 100 pixels take no more than 91 KB.
        {"runs.bmp", RleHeaders(), "The bitmap file is damaged (compressed data runs past the picture)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = Sparse(c.Name, c.Head, size);
        TBitmap picture;
        const std::uint64_t before = BytesReadSoFar();
        try {
            LoadPictureFile(path, picture);
            ADD_FAILURE() << "loaded";
        } catch (const PictureError& e) {
            EXPECT_EQ(e.what(), c.Message);
        }
        EXPECT_LE(BytesReadSoFar() - before, std::uint64_t{256} << 10);
    }
}

TEST(Streams, EveryKindDecodesAsTheSameBytesInAFileDo) {
    for (const Sample& s : Samples(37, 23)) {
        SCOPED_TRACE(s.What);
        const TBitmap fromFile = Decode(s.Kind, s.File);
        EXPECT_EQ(fromFile.Width(), 37);
        EXPECT_TRUE(SamePixels(Decode(s.Kind, s.File, From::Stream), fromFile));
    }
}

TEST(Streams, AClaimTheStreamCannotHoldFailsWhereItEnds) {
    // A file's size refuses the claim before the picture is allocated; a
    // stream has no size, and ends.
    Bytes png = MakePng({1, 1, PNG_COLOR_TYPE_RGB, 8, false, {{1, 2, 3}}, {}, {}});
    png[18] = 0x3E; // width and height 16000: 0x3E80
    png[19] = 0x80;
    png[22] = 0x3E;
    png[23] = 0x80;
    FixPngCrc(png, 8);
    Bytes gif = MakeGif({2, 2, Bytes(6, 0), {{0, 0, 2, 2, false, {}, Bytes(4, 1)}}});
    for (std::size_t at : {6u, 8u}) // the screen's width and height: 16000
        gif[at] = 0x80, gif[at + 1] = 0x3E;
    const std::size_t frame = Find(gif, {','});
    gif[frame + 5] = 0x80, gif[frame + 6] = 0x3E, gif[frame + 7] = 0x80, gif[frame + 8] = 0x3E;
    struct Case {
        const char* What;
        PictureKind Kind;
        Bytes File;
        std::string FromFile;
        std::string FromStream;
    };
    const Case cases[] = {
        {"PNG", PictureKind::Png, png, "The PNG file is too short for a picture of 16000 x 16000 pixels",
         "PNG error: Not enough image data"},
        {"GIF", PictureKind::Gif, gif, "The GIF file is too short for its frame of 256000000 pixels",
         "GIF error: the file ends too early"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(DecodeError(c.Kind, c.File), c.FromFile);
        EXPECT_EQ(DecodeError(c.Kind, c.File, From::Stream), c.FromStream);
    }
}

TEST(Streams, WhatTheSourceThrowsComesOutOfEveryDecoder) {
    for (const Sample& s : Samples(64, 48))
        for (std::size_t failAt : {std::size_t{0}, std::size_t{20}, s.File.size() / 2}) {
            SCOPED_TRACE(std::string(s.What) + " failing at " + std::to_string(failAt));
            TBitmap picture(2, 2);
            const TBitmap before = picture;
            std::unique_ptr<TPictureDecoder> decoder = CreateDecoder(s.Kind);
            try {
                decoder->LoadFromSource(std::make_unique<FailingFile>(s.File, failAt));
                decoder->AssignTo(picture);
                ADD_FAILURE() << "decoded";
            } catch (const PictureError& e) {
                EXPECT_STREQ(e.what(), "Cannot open file \"/x\". Input/output error");
            }
            EXPECT_TRUE(picture.SharesPixelsWithForTests(before));
        }
}
