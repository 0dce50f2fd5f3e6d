// quilto-cli reads WebP, AVIF and HEIC files, by their ending, and standard
// input by its first bytes, as the window does.

#include "tests/cli/CliSupport.h"
#include "tests/graphics/ModernFixtures.h"

#include "graphics/PictureFormats.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t Colours[4] = {0xC01020, 0x20B040, 0x3050E0, 0xF0F0F0};

class ReadOnlyFormats : public testing::Test {
  protected:
    // Both encoders are needed because the fixture makes its HEIC and AVIF files itself; a skip
    // here keeps the test bodies from running. The tests rely on the order of Files: WebP at 6 by
    // 4, HEIC at 32 by 16, then AVIF at 16 by 8. The capitals in b.HEIC check that the case of the
    // ending does not matter.
    void SetUp() override {
        if (!HaveHeifEncoder(false) || !HaveHeifEncoder(true))
            GTEST_SKIP() << "libheif has no HEVC or no AV1 encoder here";
        Files = {{Dir / "a.webp", MakeWebp({6, 4, QuartersRgba(6, 4, Colours), true, false})},
                 {Dir / "b.HEIC", MakeHeif({false, 32, 16, Quarters(32, 16, Colours), 8, 90, 1, 0, {}})},
                 {Dir / "c.avif", MakeHeif({true, 16, 8, Quarters(16, 8, Colours), 8, 90, 1, 0, {}})}};
        for (const auto& [path, bytes] : Files)
            WriteBytes(path, bytes);
    }
    ScratchDir Dir;
    std::vector<std::pair<std::string, Bytes>> Files;
};

TEST_F(ReadOnlyFormats, InfoReadsEachFileAndStandardInputByItsFirstBytes) {
    const CliRun run = RunCli({"info", Files[0].first, Files[1].first, Files[2].first});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, Files[0].first + "\t6\t4\n" + Files[1].first + "\t32\t16\n" + Files[2].first + "\t16\t8\n");
    // In the order of Files, since the loop pairs the two by index.
    const char* const sizes[] = {"-\t6\t4\n", "-\t32\t16\n", "-\t16\t8\n"};
    for (std::size_t i = 0; i < Files.size(); ++i) {
        const Bytes& bytes = Files[i].second;
        // Only bytes are passed, with no file name, so the format has to be recognised from the
        // content.
        const CliRun piped = RunCli({"info", "-"}, std::string(bytes.begin(), bytes.end()));
        EXPECT_EQ(piped.Status, 0) << piped.Err;
        EXPECT_EQ(piped.Out, sizes[i]);
    }
}

TEST_F(ReadOnlyFormats, ConvertAndMosaicWriteWhatTheWindowWouldAndPngByDefault) {
    for (const auto& [path, bytes] : Files) {
        SCOPED_TRACE(path);
        const std::string out = Dir / "out.bmp";
        ASSERT_EQ(RunCli({"convert", path, out}).Status, 0);
        TBitmap written, decoded;
        ASSERT_TRUE(LoadPictureFile(out, written));
        ASSERT_TRUE(LoadPictureFile(path, decoded));
        // BMP keeps the pixels exactly, so the converted file must decode to the same bytes as the
        // source, even though the source formats may be lossy.
        EXPECT_EQ(Bytes(written.GatherBits(), written.GatherBits() + written.RowBytes() * written.Height()),
                  Bytes(decoded.GatherBits(), decoded.GatherBits() + decoded.RowBytes() * decoded.Height()));
    }
    const CliRun run = RunCli({"mosaic", Files[0].first, Files[1].first, Files[2].first, "--cell", "4", "--dab", "2,2",
                               "--out-dir", Dir / "covered"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    // No --type was given, so each name becomes m_, the stem and .png, and the content has to be
    // PNG as well.
    for (const char* name : {"m_a.png", "m_b.png", "m_c.png"})
        EXPECT_TRUE(StartsWith(ReadBytes(Dir / "covered" + "/" + name), {0x89, 'P', 'N', 'G'})) << name;
}

TEST_F(ReadOnlyFormats, ADamagedFileIsReportedWithTheLibrarysWords) {
    Bytes cut = Files[1].second;
    // Only the tail is lost, so the start that identifies the format is still there and the
    // failure comes from reading on.
    cut.resize(cut.size() - 40);
    WriteBytes(Dir / "cut.heic", cut);
    const CliRun run = RunCli({"info", Dir / "cut.heic"});
    EXPECT_EQ(run.Status, 1);
    // Compares the beginning only; what follows is the library's own detail.
    EXPECT_TRUE(run.Err.starts_with("quilto-cli: " + (Dir / "cut.heic") + ": HEIF error: the file ends too early: "))
        << run.Err;
}

} // namespace
