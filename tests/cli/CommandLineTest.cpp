#include "tests/cli/CliSupport.h"

#include "tests/files/AwkwardFiles.h"

#include "graphics/PictureError.h"
#include "graphics/PictureFormats.h"
#include "graphics/PictureSaving.h"

#include <gtest/gtest.h>

namespace {

// Pictures of three types and sizes in a scratch folder.
class CommandLine : public testing::Test {
  protected:
    void SetUp() override {
        SavePictureFile(TestPicture(20, 10, 1), bmp, SaveType::Bmp, 80);
        SavePictureFile(TestPicture(7, 30, 2), jpg, SaveType::Jpeg, 80);
        SavePictureFile(TestPicture(1, 1, 3), png, SaveType::Png, 80);
    }
    ScratchDir dir;
    const std::string bmp = dir / "a.bmp", jpg = dir / "b.JPEG", png = dir / "c.png";
};

TEST_F(CommandLine, ExitStatusTwoForEveryWrongCommandLine) {
    const std::string out = dir / "out.bmp";
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"paint", bmp},
        {"help", "paint"},
        {"info"},
        {"convert", bmp},
        {"convert", bmp, out, out},
        {"convert", bmp, dir / "out.tif"},
        {"convert", bmp, out, "--quality", "high"},
        {"convert", bmp, out, "--quality", "99999999999"},
        {"convert", bmp, out, "--cell", "8"},
        {"mosaic", bmp, "--dab", "1,1", "-o", out},
        {"mosaic", bmp, "--cell", "8", "-o", out},
        {"mosaic", bmp, "--cell", "8", "--dab", "1", "-o", out},
        {"mosaic", bmp, "--cell", "8", "--dab", "1,2,3", "-o", out},
        {"mosaic", bmp, "--cell", "8", "--dab", "1,x", "-o", out},
        {"mosaic", bmp, "--cell", "8", "--dab", ",", "-o", out},
        {"mosaic", bmp, "--cell", "8", "--rect", "1,2,3", "-o", out},
        {"mosaic", bmp, "--cell", "8", "--rect", "1,2,0,3", "-o", out},
        {"mosaic", bmp, "--cell", "1", "--dab", "1,1", "-o", out},
        {"mosaic", bmp, "--cell", "33", "--dab", "1,1", "-o", out},
        {"mosaic", bmp, "--cell", "8", "--brush", "0", "--dab", "1,1", "-o", out},
        {"mosaic", bmp, "--cell", "8", "--brush", "13", "--dab", "1,1", "-o", out},
        {"mosaic", bmp, png, "--cell", "8", "--dab", "1,1", "-o", out},
        {"mosaic", bmp, png, "--cell", "8", "--dab", "1,1"},
        {"mosaic", bmp, "--cell", "8", "--dab", "1,1"},
        {"mosaic", bmp, "--cell", "8", "--dab", "1,1", "-o", out, "--out-dir", dir.Path()},
        {"mosaic", bmp, "--cell", "8", "--dab", "1,1", "-o", dir / "out.tif"},
        {"mosaic", bmp, "--cell", "8", "--dab", "1,1", "-o", out, "--type", "tiff"},
        {"mosaic", bmp, "--cell", "8", "--dab", "1,1", "-o", out, "--frobnicate"},
        {"mosaic", bmp, "--dab", "1,1", "-o", out, "--cell"},
        {"mosaic", bmp, "--cell", "8", "--dab", "1,1", "-o", out, "--fill", "mean"},
        {"mosaic", bmp, "--cell", "8", "--dab", "1,1", "-o", out, "--fill-key", "-1"},
        {"mosaic", bmp, "--cell", "8", "--dab", "1,1", "-o", out, "--fill-key", "18446744073709551616"},
        {"mosaic", bmp, "--cell", "8", "--dab", "1,1", "-o", "-"},
        {"mosaic", "-", "--cell", "8", "--dab", "1,1", "--out-dir", dir.Path()},
        {"mosaic", "-", "-", "--cell", "8", "--dab", "1,1", "--out-dir", dir.Path()},
        {"convert", bmp, "-"},
        {"convert", "-", out, "--type", "png"},
        {"info", "-", bmp, "-"},
        {"info", bmp, "--type", "png"},
    };
    for (const std::vector<std::string>& args : cases) {
        std::string line;
        for (const std::string& arg : args)
            line += arg + " ";
        SCOPED_TRACE(line);
        CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with("quilto-cli: ")) << run.err;
        EXPECT_NE(run.err.find("quilto-cli "), std::string::npos) << "no usage text in: " << run.err;
        EXPECT_FALSE(Exists(out));
    }
}

TEST_F(CommandLine, ExitStatusZeroAtTheLimitsOfEveryValue) {
    const std::string out = dir / "out.bmp";
    const std::vector<std::vector<std::string>> cases = {
        {"mosaic", bmp, "--cell", "2", "--brush", "1", "--dab", "-5,-5", "-o", out},
        {"mosaic", bmp, "--cell=32", "--brush=12", "--dab=100000,-100000", "--out=" + out},
        {"mosaic", "--cell", "8", "--rect", "-3,-3,1,1", "--quality", "-1", "-o", dir / "out.jpg", "--", bmp},
        {"mosaic", bmp, "--cell", "8", "--dab", "0,0", "--out-dir", dir.Path(), "--type", "GIF", "--quiet"},
        {"mosaic", bmp, "--cell", "8", "--dab", "0,0", "-o", out, "--fill=solid", "--fill-key=18446744073709551615"},
        {"convert", bmp, out, "--quality", "-2147483648"},
    };
    for (const std::vector<std::string>& args : cases) {
        CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out + run.err, "");
    }
    EXPECT_TRUE(Exists(dir / "m_a.gif"));
}

TEST_F(CommandLine, HelpGoesToStandardOutput) {
    const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
        {{"--help"}, {"quilto-cli info", "quilto-cli convert", "quilto-cli mosaic"}},
        {{"help"}, {"quilto-cli info", "quilto-cli convert", "quilto-cli mosaic"}},
        {{"-h"}, {"quilto-cli info", "quilto-cli convert", "quilto-cli mosaic"}},
        {{"help", "convert"}, {"quilto-cli convert", "--quality"}},
        {{"mosaic", "--cell", "1", "--help"}, {"quilto-cli mosaic", "--rect", "--out-dir"}},
        {{"info", "-h"}, {"quilto-cli info"}},
    };
    for (const auto& [args, texts] : cases) {
        CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 0) << args[0];
        EXPECT_EQ(run.err, "");
        for (const std::string& text : texts)
            EXPECT_NE(run.out.find(text), std::string::npos) << text;
    }
    // The whole text states the decoders' own pixel cap.
    EXPECT_NE(RunCli({"--help"}).out.find("2^28 = " + std::to_string(TBitmap::MaxPixels) + " pixels"),
              std::string::npos);
}

TEST_F(CommandLine, InfoPrintsOneLinePerPictureAndReportsTheRest) {
    const std::string broken = dir / "broken.bmp", other = dir / "c.tif", missing = dir / "missing.gif";
    WriteBytes(broken, {'B', 'M', 1, 2, 3});
    WriteBytes(other, {1, 2, 3});
    const std::string brokenMessage = LoadError(broken);
    ASSERT_FALSE(brokenMessage.empty());

    CliRun run = RunCli({"info", bmp, broken, jpg, other, png, missing});

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, bmp + "\t20\t10\n" + jpg + "\t7\t30\n" + png + "\t1\t1\n");
    EXPECT_NE(run.err.find("quilto-cli: " + broken + ": " + WithFullStop(brokenMessage) + "\n"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("quilto-cli: " + other + ": unsupported file type.\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("quilto-cli: " + missing + ": Cannot open file \""), std::string::npos) << run.err;
    EXPECT_EQ(RunCli({"info", bmp}).status, 0);
}

TEST_F(CommandLine, ConvertWritesTheTypeOfTheExtensionUnderTheNameGiven) {
    struct Case {
        std::string name;
        SaveType type;
        Bytes magic;
    };
    const Case cases[] = {
        {"x.jpg", SaveType::Jpeg, {0xFF, 0xD8, 0xFF}},
        {"x.JPEG", SaveType::Jpeg, {0xFF, 0xD8, 0xFF}},
        {"x.bmp", SaveType::Bmp, {'B', 'M'}},
        {"x.Png", SaveType::Png, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}},
        {"x.gif", SaveType::Gif, {'G', 'I', 'F', '8', '7', 'a'}},
    };
    TBitmap picture;
    ASSERT_TRUE(LoadPictureFile(jpg, picture));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 300 reaches the encoder as the window's JpegQuality would: its low
        // eight bits, 44.
        CliRun run = RunCli({"convert", jpg, dir / c.name, "--quality", "300"});
        ASSERT_EQ(run.status, 0) << run.err;
        const Bytes written = ReadBytes(dir / c.name);
        EXPECT_TRUE(StartsWith(written, c.magic));
        SavePictureFile(picture, dir / "expected", c.type, 300);
        EXPECT_TRUE(written == ReadBytes(dir / "expected"));
    }
    EXPECT_FALSE(Exists(dir / "x.jpeg"));
    EXPECT_FALSE(Exists(dir / "x.png"));
}

TEST_F(CommandLine, MosaicTypeOptionKeepsTheOutputNameAsGiven) {
    const std::string out = dir / "picture.bin";
    ASSERT_EQ(RunCli({"mosaic", bmp, "--cell", "4", "--dab", "3,3", "-o", out, "--type", "gif"}).status, 0);
    EXPECT_TRUE(StartsWith(ReadBytes(out), Bytes{'G', 'I', 'F', '8', '7', 'a'}));
    EXPECT_FALSE(Exists(dir / "picture.gif"));
}

TEST_F(CommandLine, MosaicRefusesAnOutputNamedForAnotherTypeThanTheTypeOption) {
    const std::vector<std::string> mosaic{"mosaic", bmp, "--cell", "4", "--dab", "3,3", "-o"};
    auto run = [&](const std::string& out, const std::string& type) {
        std::vector<std::string> args = mosaic;
        args.insert(args.end(), {out, "--type", type});
        return RunCli(args);
    };
    CliRun wrong = run(dir / "x.png", "jpeg");
    EXPECT_EQ(wrong.status, 2);
    EXPECT_TRUE(
        wrong.err.starts_with("quilto-cli: -o \"" + dir / "x.png" + "\" names a PNG file, but --type is jpeg\n"))
        << wrong.err;
    EXPECT_FALSE(Exists(dir / "x.png"));
    for (const char* name : {"x.JPG", "x.jpeg"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(run(dir / name, "jpeg").status, 0);
        EXPECT_TRUE(StartsWith(ReadBytes(dir / name), Bytes{0xFF, 0xD8, 0xFF}));
    }
}

TEST_F(CommandLine, JpegErrorsCarryLibjpegsOwnText) {
    const std::string named = dir / "png.jpg";
    WriteBytes(named, ReadBytes(png));
    ASSERT_EQ(LoadError(named), "JPEG error #53");
    CliRun run = RunCli({"info", named});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quilto-cli: " + named + ": JPEG error #53: Not a JPEG file: starts with 0x89 0x50.\n");
}

TEST_F(CommandLine, InfoRefusesWhatIsNoRegularFileAtOnce) {
    const std::string fifo = awkward::MakeFifo(dir / "x.png");
    const std::string zero = awkward::MakeLink(dir / "zero.bmp", "/dev/zero");
    CliRun run = RunCli({"info", fifo, zero, bmp});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, bmp + "\t20\t10\n");
    EXPECT_EQ(run.err, "quilto-cli: " + fifo + ": Cannot open file \"" + fifo + "\". Not a regular file.\n" +
                           "quilto-cli: " + zero + ": Cannot open file \"" + zero + "\". Not a regular file.\n");
}

TEST_F(CommandLine, FailedWriteIsReportedWithTheOutputsNameAndKeepsTheOldFile) {
    const std::string missingFolder = dir / "no/such/folder/out.png";
    CliRun run = RunCli({"convert", bmp, missingFolder});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.starts_with("quilto-cli: " + missingFolder + ": Cannot create file \"")) << run.err;

    // An empty picture cannot be saved as PNG: the file already there stays.
    const std::string empty = dir / "empty.bmp", target = dir / "kept.png";
    WriteBytes(empty, {});
    WriteBytes(target, {'o', 'l', 'd'});
    run = RunCli({"mosaic", empty, "--cell", "8", "--dab", "0,0", "-o", target});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quilto-cli: " + target + ": " + WithFullStop(EmptyPictureMessage) + "\n");
    EXPECT_TRUE(ReadBytes(target) == (Bytes{'o', 'l', 'd'}));
}

} // namespace
