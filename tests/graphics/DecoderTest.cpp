// The JPEG decoder, and what every decoder shares: the window's load path,
// files that cannot be opened, targets left alone on errors.

#include "tests/graphics/DecoderFixtures.h"

#include "graphics/JpegCodec.h"
#include "graphics/MemorySource.h"
#include "graphics/PictureError.h"
#include "graphics/PictureFormats.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <png.h>

namespace fs = std::filesystem;

namespace {

// A folder of its own for one test, deleted with all its contents when the object goes out of
// scope. Paths returned by Write are good only while the object lives.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "quilto-decoders-XXXXXX").string();
        // mkdtemp replaces the X's in the string itself, so the pattern must be writable and Path
        // can be taken from it only afterwards.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("no temporary folder");
        Path = pattern;
    }
    ~TempFolder() { fs::remove_all(Path); }
    std::string Write(const std::string& Name, const Bytes& Bytes) const {
        std::string file = (Path / Name).string();
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete on disk before its path is returned.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
        return file;
    }
    fs::path Path;
};

// A picture with smooth areas, edges and colours, samples per pixel as asked.
Bytes TestSamples(int Width, int Height, int Components) {
    // The last term adds 90 in every other block of 5 x 4 pixels, which makes the edges; the rest
    // is a slope, offset by 80 for each component. Sums wrap at 256. At x = 5, y = 0, c = 1 the
    // sample is 35 + 80 + 90 = 205.
    Bytes samples;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            for (int c = 0; c < Components; ++c)
                samples.push_back(
                    static_cast<std::uint8_t>((x * 7 + y * 3 + c * 80 + ((x / 5 + y / 4) % 2) * 90) & 255));
    return samples;
}

// The P5 or P6 file that djpeg writes, as 0x00RRGGBB pixels, or nothing
// when djpeg is not installed.
std::vector<std::uint32_t> DecodeWithDjpeg(const std::string& JpegPath, const TempFolder& Folder, int& W, int& H) {
    std::string ppm = (Folder.Path / "reference.pnm").string();
    std::string command = "djpeg -ppm -outfile '" + ppm + "' '" + JpegPath + "' 2>/dev/null";
    // A missing djpeg and a djpeg that fails both give an empty result, which the caller takes as
    // a reason to skip.
    if (std::system("command -v djpeg >/dev/null 2>&1") != 0 || std::system(command.c_str()) != 0)
        return {};
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> W >> H >> maxValue;
    // Exactly one whitespace byte separates the header from the samples. Skipping more would eat
    // samples that happen to have the value of a space or a newline.
    in.get();
    Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int channels = magic == "P6" ? 3 : 1;
    std::vector<std::uint32_t> pixels;
    for (std::size_t i = 0; i + channels <= data.size(); i += channels) {
        // With three channels the offsets are 0, 1 and 2. With one channel, channels / 2 and
        // channels - 1 are both 0, so the gray sample fills all three colours.
        const std::uint8_t r = data[i], g = data[i + channels / 2], b = data[i + channels - 1];
        pixels.push_back(std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b);
    }
    return pixels;
}

// Overwrites the size in the frame header without touching the coded data. After the two marker
// bytes come a 2-byte length and a 1-byte precision, so the height starts at offset 5 and the
// width at 7, high byte first: 65000 is stored as FD E8. A failed ASSERT leaves only this
// function, not the calling test.
void PatchSize(Bytes& Jpeg, std::uint8_t SofMarker, int Width, int Height) {
    std::size_t at = Find(Jpeg, {0xFF, SofMarker});
    ASSERT_NE(at, std::string::npos);
    Jpeg[at + 5] = static_cast<std::uint8_t>(Height >> 8);
    Jpeg[at + 6] = static_cast<std::uint8_t>(Height);
    Jpeg[at + 7] = static_cast<std::uint8_t>(Width >> 8);
    Jpeg[at + 8] = static_cast<std::uint8_t>(Width);
}

Bytes SmallPng() {
    PngLayout layout{2, 1, PNG_COLOR_TYPE_RGB, 8, false, {{1, 2, 3, 4, 5, 6}}, {}, {}};
    return MakePng(layout);
}

// A progressive JPEG cut into its header (up to its first scan), its scans
// (each with the table segments just before it; those of the first stay in
// the header) and the end marker, to be put back together in another order.
struct ScanParts {
    Bytes Head;
    std::vector<Bytes> Scans;
    // The header, the scans numbered in Order (from 1), the end marker.
    Bytes Join(const std::vector<int>& Order) const {
        // Order may repeat or leave out scans, but each number must lie between 1 and
        // Scans.size(), as it is used as an index unchecked.
        Bytes file = Head;
        for (int scan : Order)
            file.insert(file.end(), Scans[static_cast<std::size_t>(scan - 1)].begin(),
                        Scans[static_cast<std::size_t>(scan - 1)].end());
        file.insert(file.end(), {0xFF, 0xD9});
        return file;
    }
};

// Where the entropy-coded data of Jpeg that starts at Start ends: at the
// first marker that is no stuffed byte and no restart.
std::size_t EndOfData(const Bytes& Jpeg, std::size_t Start) {
    // In coded data an FF byte is followed by 00, and D0 to D7 are restart markers, so both are
    // passed over. Data cut off without a marker ends at the end of the file.
    for (std::size_t i = Start; i + 1 < Jpeg.size(); ++i)
        if (Jpeg[i] == 0xFF && Jpeg[i + 1] != 0 && (Jpeg[i + 1] < 0xD0 || Jpeg[i + 1] > 0xD7))
            return i;
    return Jpeg.size();
}

// Walks from one start-of-scan marker to the next. unitStart trails behind at the end of the
// previous scan's data, so tables between two scans go with the later one and can move with it in
// Join. The file must have at least one scan. The end marker lands in no part; Join adds its own.
ScanParts SplitScans(const Bytes& Jpeg) {
    ScanParts parts;
    std::size_t unitStart = Find(Jpeg, {0xFF, 0xDA});
    parts.Head.assign(Jpeg.begin(), Jpeg.begin() + static_cast<std::ptrdiff_t>(unitStart));
    for (std::size_t sos = unitStart; sos != std::string::npos; sos = Find(Jpeg, {0xFF, 0xDA}, sos + 2)) {
        // The segment's length counts its own two bytes but not the marker. For three components
        // it is 12, so the coded data starts at sos + 14.
        const std::size_t end = EndOfData(Jpeg, sos + 2 + (std::size_t{Jpeg[sos + 2]} << 8 | Jpeg[sos + 3]));
        parts.Scans.emplace_back(Jpeg.begin() + static_cast<std::ptrdiff_t>(unitStart),
                                 Jpeg.begin() + static_cast<std::ptrdiff_t>(end));
        unitStart = end;
    }
    return parts;
}

// A valid progressive script of exactly 100 scans for three components:
// every coefficient of every component in 11 passes from bit 10 down, the
// first pass over Y's AC coefficients split into 57 bands.
std::vector<JpegScan> DeepScript() {
    // The count adds up as 11 DC passes, 56 single-coefficient bands, 1 band for 57 to 63, 10
    // further passes for Y and 11 for each of the other two components: 11 + 57 + 10 + 22 = 100.
    std::vector<JpegScan> script;
    // DC goes first, because an AC scan is refused while its component has no DC scan. A pass at
    // bit 10 is a first pass and has High 0; each later one starts from the bit above its own.
    for (int bit = 10; bit >= 0; --bit)
        script.push_back({{0, 1, 2}, 0, 0, bit == 10 ? 0 : bit + 1, bit});
    for (int k = 1; k <= 56; ++k)
        script.push_back({{0}, k, k, 0, 10});
    script.push_back({{0}, 57, 63, 0, 10});
    for (int c = 0; c < 3; ++c)
        for (int bit = c == 0 ? 9 : 10; bit >= 0; --bit)
            script.push_back({{c}, 1, 63, bit == 10 ? 0 : bit + 1, bit});
    return script;
}

} // namespace

TEST(JpegDecoder, MatchesTheLibrarysOwnDecoderPixelForPixel) {
    struct Case {
        const char* Name;
        int Components;
        bool Progressive;
        int Quality;
        std::vector<JpegScan> Script;
    };
    // The last case sits exactly on the limit of 100 scans, so it also shows that the limit itself
    // is still accepted.
    const Case cases[] = {{"baseline colour", 3, false, 75, {}},
                          {"progressive colour", 3, true, 90, {}},
                          {"gray", 1, false, 80, {}},
                          {"progressive, the most scans a file may have", 3, true, 90, DeepScript()}};
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bytes jpeg =
            MakeJpeg({37, 23, c.Components, TestSamples(37, 23, c.Components), c.Progressive, c.Quality, c.Script});
        int w = 0, h = 0;
        std::vector<std::uint32_t> reference = DecodeWithDjpeg(folder.Write("test.jpg", jpeg), folder, w, h);
        // Skipping leaves the whole test, not just this case.
        if (reference.empty())
            GTEST_SKIP() << "djpeg (libjpeg-turbo-progs) is not installed";
        TBitmap picture = Decode(PictureKind::Jpeg, jpeg);
        ASSERT_EQ(picture.Width(), 37);
        ASSERT_EQ(picture.Height(), 23);
        ASSERT_EQ(reference.size(), 37u * 23u);
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x)
                ASSERT_EQ(Pixel(picture, x, y), reference[static_cast<std::size_t>(y) * 37 + x]) << x << "," << y;
    }
}

TEST(JpegDecoder, GrayFileGivesGrayPixelsCloseToTheSamples) {
    Bytes samples = TestSamples(20, 12, 1);
    TBitmap picture = Decode(PictureKind::Jpeg, MakeJpeg({20, 12, 1, samples, false, 100}));
    ASSERT_EQ(picture.Width(), 20);
    ASSERT_EQ(picture.Height(), 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            std::uint32_t p = Pixel(picture, x, y);
            std::uint8_t gray = p & 255;
            // Multiplying by 0x010101 copies the level into all three colours: 0x80 gives
            // 0x808080. The fourth byte has to be 0.
            EXPECT_EQ(p, 0x010101u * gray);
            EXPECT_NEAR(gray, samples[static_cast<std::size_t>(y) * 20 + x], 4);
        }
}

TEST(JpegDecoder, FileCutShortDecodesAtFullSizeWithTheRowsItHas) {
    Bytes jpeg = MakeJpeg({64, 64, 3, TestSamples(64, 64, 3), false, 90});
    TBitmap whole = Decode(PictureKind::Jpeg, jpeg);
    // Two marker bytes and the 12-byte segment for three components are 14, so a file kept up to
    // here has complete headers and no coded data at all.
    const std::size_t scanStart = Find(jpeg, {0xFF, 0xDA}) + 14;
    struct Case {
        std::size_t Keep;
        bool HasFirstRow;
    };
    // The second case loses just the end marker. The third has no row to compare, so only its size
    // is checked.
    for (Case c : {Case{jpeg.size() * 6 / 10, true}, Case{jpeg.size() - 2, true}, Case{scanStart, false}}) {
        SCOPED_TRACE(c.Keep);
        Bytes cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(c.Keep));
        TBitmap picture = Decode(PictureKind::Jpeg, cut);
        ASSERT_EQ(picture.Width(), 64);
        ASSERT_EQ(picture.Height(), 64);
        for (int x = 0; c.HasFirstRow && x < 64; ++x)
            EXPECT_EQ(Pixel(picture, x, 0), Pixel(whole, x, 0));
    }
}

TEST(JpegDecoder, AdobeCmykBecomesRgb) {
    // Stored inverted, as Adobe writes CMYK: 255 - C, 255 - M, 255 - Y, 255 - K.
    Bytes samples;
    // One flat colour keeps compression from shifting the levels by more than the small tolerance
    // below.
    for (int i = 0; i < 16 * 16; ++i)
        samples.insert(samples.end(), {200, 100, 255, 128});
    TBitmap picture = Decode(PictureKind::Jpeg, MakeJpeg({16, 16, 4, samples, false, 100}));
    ASSERT_EQ(picture.Width(), 16);
    std::uint32_t p = Pixel(picture, 7, 7);
    // With inverted values each colour is the stored ink times the stored black over 255: 200 *
    // 128 / 255 is 100 for red, 100 * 128 / 255 is 50 for green, and 255 * 128 / 255 is 128 for
    // blue.
    EXPECT_NEAR((p >> 16) & 255, 200 * 128 / 255, 3); // NOLINT(bugprone-integer-division): a whole level, within 3
    EXPECT_NEAR((p >> 8) & 255, 100 * 128 / 255, 3);  // NOLINT(bugprone-integer-division): a whole level, within 3
    EXPECT_NEAR(p & 255, 128, 3);
    EXPECT_EQ(p >> 24, 0u);
}

TEST(JpegDecoder, RejectsWithLibjpegsMessageCode) {
    Bytes huge = MakeJpeg({8, 8, 3, TestSamples(8, 8, 3)});
    // Only the header claims the large size; the data is still that of 8 x 8 pixels. 65000 * 65000
    // is 4225000000, far above 268435456, and the message shows that the size is refused before
    // the data matters.
    PatchSize(huge, 0xC0, 65000, 65000);
    struct Case {
        const char* Name;
        Bytes File;
        std::string Message;
    };
    const Case cases[] = {
        {"no bytes", {}, "JPEG error #42"},
        {"a PNG file", SmallPng(), "JPEG error #53"},
        {"no picture", {0xFF, 0xD8, 0xFF}, "JPEG error #51"},
        {"more than 2^28 pixels", huge, "The picture is too large: 65000 x 65000 pixels (at most 268435456)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeError(PictureKind::Jpeg, c.File), c.Message) << c.Name;
}

TEST(JpegDecoder, AFileOfMoreThan100ScansIsRefusedAtLoadWithItsCount) {
    // The last scan repeated: each pass goes over the whole picture, so a
    // small file of many would keep the decoder busy for seconds.
    const ScanParts parts = SplitScans(MakeJpeg({16, 16, 3, TestSamples(16, 16, 3), true}));
    ASSERT_EQ(parts.Scans.size(), 10u);
    struct Case {
        int Scans;
        From Origin;
        std::string Message;
    };
    const Case cases[] = {
        {101, From::Memory, "The JPEG file has 101 scans; at most 100 can be opened"},
        {999, From::Memory, "The JPEG file has 999 scans; at most 100 can be opened"},
        // A stream is not looked ahead in: its scans are counted as they come.
        {999, From::Stream, "The JPEG file has more than 100 scans; at most 100 can be opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Scans);
        // resize fills up with the number 10, so 101 scans are the first nine and then the last
        // one 92 times.
        std::vector<int> order = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        order.resize(static_cast<std::size_t>(c.Scans), 10);
        const Bytes flood = parts.Join(order);
        // The decoder is used directly, without AssignTo, so the test passes only if loading
        // itself throws. Scan 10 repeated also breaks the order of passes, yet the message
        // expected here is the one about the count.
        TJPEGImage decoder;
        try {
            decoder.LoadFromSource(c.Origin == From::Stream ? StreamOf(flood) : std::make_unique<MemorySource>(flood));
            ADD_FAILURE() << "loaded";
        } catch (const PictureError& e) {
            EXPECT_EQ(e.what(), c.Message);
        }
        // After a refused load the decoder reports no picture, not the size from the header it had
        // already read.
        EXPECT_EQ(decoder.Width(), 0);
    }
}

TEST(JpegDecoder, AScanThatDoesNotGoOnFromTheScansBeforeItIsRefused) {
    // libjpeg's standard script for YCbCr: 1 DC first pass, 2 Y AC 1-5, 3 Cr
    // and 4 Cb AC 1-63, 5 Y AC 6-63, 6 Y AC refined to bit 1, 7 DC refined,
    // 8 Cr, 9 Cb and 10 Y AC refined to bit 0.
    const ScanParts parts = SplitScans(MakeJpeg({16, 16, 3, TestSamples(16, 16, 3), true}));
    std::vector<int> lastFortyTimes = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Nine scans and 40 copies make 49, well under the limit of 100, so it is the order and not
    // the count that gets the file refused.
    lastFortyTimes.resize(49, 10);
    struct Case {
        const char* What;
        std::vector<int> Order;
        // The position in the rearranged file, counted from 1, not the scan's original number: in
        // 1, 2, 2 the fault is at 3, and in 1, 6 it is at 2.
        int FaultyScan;
    };
    const Case cases[] = {
        {"the last scan again", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10}, 11},
        {"the last scan 40 times", lastFortyTimes, 11},
        {"a first pass again", {1, 2, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 3},
        {"AC before DC", {2, 1, 3, 4, 5, 6, 7, 8, 9, 10}, 1},
        {"a refinement before its first pass", {1, 6, 2, 3, 4, 5, 7, 8, 9, 10}, 2},
    };
    for (const Case& c : cases)
        for (From from : {From::Memory, From::Stream}) {
            SCOPED_TRACE(c.What);
            EXPECT_EQ(DecodeError(PictureKind::Jpeg, parts.Join(c.Order), from),
                      "The JPEG file is damaged (scan " + std::to_string(c.FaultyScan) +
                          " does not go on from the scans before it)");
        }
    // Cut short after any scan, the file still goes on as it should.
    EXPECT_EQ(DecodeError(PictureKind::Jpeg, parts.Join({1, 2, 3, 4, 5})), "");
}

TEST(JpegDecoder, StrayBytesBetweenSegmentsAreSkippedUpToASegmentsWorth) {
    const Bytes jpeg = MakeJpeg({16, 16, 3, TestSamples(16, 16, 3)});
    const TBitmap clean = Decode(PictureKind::Jpeg, jpeg);
    // The start marker and the APP0 marker take 4 bytes, and the length stored next counts itself,
    // so 4 plus the length is the first byte after the segment. With the usual length of 16 that
    // is offset 20.
    const std::size_t afterApp0 = 4 + (std::size_t{jpeg[4]} << 8 | jpeg[5]);
    auto withStray = [&](std::size_t Count, std::uint8_t Byte) {
        Bytes damaged = jpeg;
        damaged.insert(damaged.begin() + static_cast<std::ptrdiff_t>(afterApp0), Count, Byte);
        return damaged;
    };
    const std::string refused =
        "The JPEG file is damaged (more than 65535 bytes that are no marker between two segments)";
    struct Case {
        const char* What;
        Bytes File;
        std::string Message;
    };
    // 65535 and 65536 stray bytes sit on either side of the limit. The zeros give a file with a
    // valid start marker and no segment at all, which has to be refused instead of being searched
    // to its end.
    const Case cases[] = {
        {"a few stray bytes", withStray(3, 'x'), ""},
        {"a segment's worth", withStray(65535, 'x'), ""},
        {"more than a segment's worth", withStray(65536, 'x'), refused},
        {"zeros after the start marker",
         [] {
             Bytes zeros(1 << 20, 0);
             zeros[0] = 0xFF;
             zeros[1] = 0xD8;
             return zeros;
         }(),
         refused},
    };
    for (const Case& c : cases)
        for (From from : {From::Memory, From::Stream}) {
            SCOPED_TRACE(c.What);
            EXPECT_EQ(DecodeError(PictureKind::Jpeg, c.File, from), c.Message);
            // An accepted file must also decode to the same pixels, so that skipping does not
            // swallow part of the next segment.
            if (c.Message.empty()) {
                EXPECT_TRUE(SamePixels(Decode(PictureKind::Jpeg, c.File, from), clean));
            }
        }
}

TEST(Decoders, FileThatCannotBeOpenedNamesItsFullPathAndTheReason) {
    TempFolder folder;
    const std::string missing = (folder.Path / "missing.png").string();
    for (PictureKind kind : {PictureKind::Jpeg, PictureKind::Png, PictureKind::Gif}) {
        auto decoder = CreateDecoder(kind);
        try {
            decoder->LoadFromFile(missing);
            ADD_FAILURE() << "no error";
        } catch (const PictureError& e) {
            // The same text is expected from all three decoders, so the path and the system's
            // reason are reported alike whatever the format.
            EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + missing + "\". No such file or directory");
        }
    }
}

TEST(Decoders, DamagedFileLeavesTheWindowsPictureAsItWas) {
    Bytes png = SmallPng();
    // The signature, chunk length and chunk type take 16 bytes and the width 4 more, so byte 20 is
    // the top byte of the height. The height becomes 0x01000001, but the CRC error is what must be
    // reported.
    png[20] ^= 1; // inside IHDR: its CRC no longer matches
    Bytes gif = MakeGif({4, 4, Bytes(6, 0), {{0, 0, 4, 4, false, {}, Bytes(16, 1)}}});
    // Takes away the trailer and the end of the image data, so the file breaks off inside its only
    // frame.
    gif.resize(gif.size() - 6);
    struct Case {
        const char* Name;
        Bytes File;
        const char* Message;
    };
    // The first case is a PNG under a .jpg name: the ending picks the decoder, so the JPEG
    // decoder's error is expected.
    const Case cases[] = {{"photo.jpg", SmallPng(), "JPEG error #53"},
                          {"cut.gif", gif, "GIF error: the file ends too early"},
                          {"crc.png", png, "PNG error: IHDR: CRC error"},
                          {"empty.jpeg", {}, "JPEG error #42"}};
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmap picture(2, 2);
        picture.ScanLine(1)[0] = 42;
        // The copy shares its pixels with picture. It is taken after the write through ScanLine,
        // so that only the load could separate the two.
        TBitmap before = picture;
        try {
            LoadPictureFile(folder.Write(c.Name, c.File), picture);
            ADD_FAILURE() << "no error";
        } catch (const PictureError& e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
        // Still sharing means the failed load neither replaced the pixels nor wrote to them, which
        // is stricter than comparing values.
        EXPECT_TRUE(picture.SharesPixelsWithForTests(before));
        EXPECT_EQ(picture.Width(), 2);
        EXPECT_EQ(picture.Height(), 2);
    }
}
