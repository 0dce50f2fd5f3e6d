/*
 * Runs the built quilto-cli as a child process and checks what its caller sees: the exit status,
 * the two output streams and the files left behind. The fixture saves three small pictures into a
 * scratch folder of its own before each test, so the tests share no files and need no order. Three
 * statuses are told apart: 2 for a command line that is refused, 1 for a run in which a file
 * failed, 0 for success. Where a result depends on the picture code, the expected message or bytes
 * come from calling that code in the test process.
 */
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
    // The sizes 20 x 10, 7 x 30 and 1 x 1 are repeated as text in the info tests, so a change here
    // must be made there too.
    void SetUp() override {
        SavePictureFile(TestPicture(20, 10, 1), Bmp, SaveType::Bmp, 80);
        SavePictureFile(TestPicture(7, 30, 2), Jpg, SaveType::Jpeg, 80);
        SavePictureFile(TestPicture(1, 1, 3), Png, SaveType::Png, 80);
    }
    // Must stay declared before the paths below: members are initialised in order of declaration,
    // and each path is built from Dir.
    ScratchDir Dir;
    // The upper-case extension makes the tests that read Jpg also cover the recognition of a type
    // whatever its case.
    const std::string Bmp = Dir / "a.bmp", Jpg = Dir / "b.JPEG", Png = Dir / "c.png";
};

TEST_F(CommandLine, ExitStatusTwoForEveryWrongCommandLine) {
    const std::string out = Dir / "out.bmp";
    // Several cases lie just outside a range whose ends the next test accepts: 1 and 33 for --cell
    // (2 to 32), 0 and 13 for --brush (1 to 12), 0 and 257 for --jobs (1 to 256). The --fill-key
    // 18446744073709551616 is 2^64, one more than 64 bits hold, and the --quality 99999999999 does
    // not fit a 32-bit int.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"paint", Bmp},
        {"help", "paint"},
        {"info"},
        {"convert", Bmp},
        {"convert", Bmp, out, out},
        {"convert", Bmp, Dir / "out.tif"},
        {"convert", Bmp, out, "--quality", "high"},
        {"convert", Bmp, out, "--quality", "99999999999"},
        {"convert", Bmp, out, "--cell", "8"},
        {"mosaic", Bmp, "--dab", "1,1", "-o", out},
        {"mosaic", Bmp, "--cell", "8", "-o", out},
        {"mosaic", Bmp, "--cell", "8", "--dab", "1", "-o", out},
        {"mosaic", Bmp, "--cell", "8", "--dab", "1,2,3", "-o", out},
        {"mosaic", Bmp, "--cell", "8", "--dab", "1,x", "-o", out},
        {"mosaic", Bmp, "--cell", "8", "--dab", ",", "-o", out},
        {"mosaic", Bmp, "--cell", "8", "--rect", "1,2,3", "-o", out},
        {"mosaic", Bmp, "--cell", "8", "--rect", "1,2,0,3", "-o", out},
        {"mosaic", Bmp, "--cell", "1", "--dab", "1,1", "-o", out},
        {"mosaic", Bmp, "--cell", "33", "--dab", "1,1", "-o", out},
        {"mosaic", Bmp, "--cell", "8", "--brush", "0", "--dab", "1,1", "-o", out},
        {"mosaic", Bmp, "--cell", "8", "--brush", "13", "--dab", "1,1", "-o", out},
        {"mosaic", Bmp, Png, "--cell", "8", "--dab", "1,1", "-o", out},
        {"mosaic", Bmp, Png, "--cell", "8", "--dab", "1,1"},
        {"mosaic", Bmp, "--cell", "8", "--dab", "1,1"},
        {"mosaic", Bmp, "--cell", "8", "--dab", "1,1", "-o", out, "--out-dir", Dir.Path()},
        {"mosaic", Bmp, "--cell", "8", "--dab", "1,1", "-o", Dir / "out.tif"},
        {"mosaic", Bmp, "--cell", "8", "--dab", "1,1", "-o", out, "--type", "tiff"},
        {"mosaic", Bmp, "--cell", "8", "--dab", "1,1", "-o", out, "--frobnicate"},
        {"mosaic", Bmp, "--dab", "1,1", "-o", out, "--cell"},
        {"mosaic", Bmp, "--cell", "8", "--dab", "1,1", "-o", out, "--fill", "mean"},
        {"mosaic", Bmp, "--cell", "8", "--dab", "1,1", "-o", out, "--fill-key", "-1"},
        {"mosaic", Bmp, "--cell", "8", "--dab", "1,1", "-o", out, "--fill-key", "18446744073709551616"},
        {"mosaic", Bmp, "--cell", "8", "--dab", "1,1", "-o", "-"},
        {"mosaic", Bmp, "--cell", "8", "--dab", "1,1", "-o", out, "--jobs", "0"},
        {"mosaic", Bmp, "--cell", "8", "--dab", "1,1", "-o", out, "--jobs", "257"},
        {"mosaic", Bmp, "--cell", "8", "--dab", "1,1", "-o", out, "--jobs=all"},
        {"convert", Bmp, out, "--jobs", "2"},
        {"mosaic", "-", "--cell", "8", "--dab", "1,1", "--out-dir", Dir.Path()},
        {"mosaic", "-", "-", "--cell", "8", "--dab", "1,1", "--out-dir", Dir.Path()},
        {"convert", Bmp, "-"},
        {"convert", "-", out, "--type", "png"},
        {"info", "-", Bmp, "-"},
        {"info", Bmp, "--type", "png"},
    };
    for (const std::vector<std::string>& args : cases) {
        // The cases have no names, so the joined arguments tell which one failed; for the first
        // case the text is empty.
        std::string line;
        for (const std::string& arg : args)
            line += arg + " ";
        SCOPED_TRACE(line);
        CliRun run = RunCli(args);
        EXPECT_EQ(run.Status, 2);
        EXPECT_EQ(run.Out, "");
        EXPECT_TRUE(run.Err.starts_with("quilto-cli: ")) << run.Err;
        // The space matters: the message itself starts with "quilto-cli:" and a colon, so that
        // prefix cannot satisfy this search and a usage line has to follow it.
        EXPECT_NE(run.Err.find("quilto-cli "), std::string::npos) << "no usage text in: " << run.Err;
        // The cases share this path and nothing removes it between them, so once one case writes
        // it the later ones fail here too; the first failure is the one to look at.
        EXPECT_FALSE(Exists(out));
    }
}

TEST_F(CommandLine, ExitStatusZeroAtTheLimitsOfEveryValue) {
    const std::string out = Dir / "out.bmp";
    // Besides the limits, these cover both spellings of an option ("--cell 2" and "--cell=32"), a
    // picture named after "--", and dabs and a rectangle that lie wholly outside the picture,
    // which are no error.
    const std::vector<std::vector<std::string>> cases = {
        {"mosaic", Bmp, "--cell", "2", "--brush", "1", "--dab", "-5,-5", "-o", out},
        {"mosaic", Bmp, "--cell=32", "--brush=12", "--dab=100000,-100000", "--out=" + out},
        {"mosaic", "--cell", "8", "--rect", "-3,-3,1,1", "--quality", "-1", "-o", Dir / "out.jpg", "--", Bmp},
        {"mosaic", Bmp, "--cell", "8", "--dab", "0,0", "--out-dir", Dir.Path(), "--type", "GIF", "--quiet"},
        {"mosaic", Bmp, "--cell", "8", "--dab", "0,0", "-o", out, "--fill=solid", "--fill-key=18446744073709551615"},
        {"mosaic", Bmp, Png, "--cell", "8", "--dab", "0,0", "--out-dir", Dir.Path(), "--jobs", "1"},
        {"mosaic", Bmp, Jpg, "--cell", "8", "--dab", "0,0", "--out-dir", Dir.Path(), "--jobs=256"},
        {"convert", Bmp, out, "--quality", "-2147483648"},
    };
    for (const std::vector<std::string>& args : cases) {
        CliRun run = RunCli(args);
        EXPECT_EQ(run.Status, 0) << run.Err;
        // Success is silent even without --quiet, because stderr goes to a file here and not to a
        // terminal.
        EXPECT_EQ(run.Out + run.Err, "");
    }
    // Left by the case with --out-dir and --type GIF: a.bmp gets the prefix m_ and the extension
    // of the new type, in lower case although the option was not.
    EXPECT_TRUE(Exists(Dir / "m_a.gif"));
}

TEST_F(CommandLine, HelpGoesToStandardOutput) {
    // Each entry pairs the arguments with texts the help must contain. In the mosaic entry --cell
    // 1 is out of range and would give status 2 by itself, so --help has to win over a wrong value
    // before it.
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
        EXPECT_EQ(run.Status, 0) << args[0];
        EXPECT_EQ(run.Err, "");
        for (const std::string& text : texts)
            EXPECT_NE(run.Out.find(text), std::string::npos) << text;
    }
    // The whole text states the decoders' own pixel cap.
    EXPECT_NE(RunCli({"--help"}).Out.find("2^28 = " + std::to_string(TBitmap::MaxPixels) + " pixels"),
              std::string::npos);
}

TEST_F(CommandLine, InfoPrintsOneLinePerPictureAndReportsTheRest) {
    // The third path is never written, so opening it fails.
    const std::string broken = Dir / "broken.bmp", other = Dir / "c.tif", missing = Dir / "missing.gif";
    // The signature of a bitmap with too few bytes after it for a header: the type is accepted and
    // the decoding fails.
    WriteBytes(broken, {'B', 'M', 1, 2, 3});
    WriteBytes(other, {1, 2, 3});
    const std::string brokenMessage = LoadError(broken);
    // LoadError returns an empty text when a file loads, and the comparison below would then
    // expect a message that says nothing.
    ASSERT_FALSE(brokenMessage.empty());

    // Good and bad files alternate, so a run that stopped at its first failure would lose the
    // lines of Jpg and Png.
    CliRun run = RunCli({"info", Bmp, broken, Jpg, other, Png, missing});

    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, Bmp + "\t20\t10\n" + Jpg + "\t7\t30\n" + Png + "\t1\t1\n");
    EXPECT_NE(run.Err.find("quilto-cli: " + broken + ": " + WithFullStop(brokenMessage) + "\n"), std::string::npos)
        << run.Err;
    EXPECT_NE(run.Err.find("quilto-cli: " + other + ": unsupported file type.\n"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("quilto-cli: " + missing + ": Cannot open file \""), std::string::npos) << run.Err;
    EXPECT_EQ(RunCli({"info", Bmp}).Status, 0);
}

TEST_F(CommandLine, ConvertWritesTheTypeOfTheExtensionUnderTheNameGiven) {
    struct Case {
        std::string Name;
        SaveType Type;
        Bytes Magic;
    };
    const Case cases[] = {
        {"x.jpg", SaveType::Jpeg, {0xFF, 0xD8, 0xFF}},
        {"x.JPEG", SaveType::Jpeg, {0xFF, 0xD8, 0xFF}},
        {"x.bmp", SaveType::Bmp, {'B', 'M'}},
        {"x.Png", SaveType::Png, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}},
        {"x.gif", SaveType::Gif, {'G', 'I', 'F', '8', '7', 'a'}},
    };
    TBitmap picture;
    // The same JPEG decoded in this process is the source of every expected file below.
    ASSERT_TRUE(LoadPictureFile(Jpg, picture));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // 300 reaches the encoder as the window's JpegQuality would: its low
        // eight bits, 44.
        CliRun run = RunCli({"convert", Jpg, Dir / c.Name, "--quality", "300"});
        ASSERT_EQ(run.Status, 0) << run.Err;
        const Bytes written = ReadBytes(Dir / c.Name);
        EXPECT_TRUE(StartsWith(written, c.Magic));
        // Saved with the type passed outright, as the name has no extension, and with the same
        // 300, so the bytes can only match if quilto-cli hands the quality on unchanged in effect.
        // Each case overwrites the file of the one before.
        SavePictureFile(picture, Dir / "expected", c.Type, 300);
        EXPECT_TRUE(written == ReadBytes(Dir / "expected"));
    }
    // No case asks for these two names; they would appear if x.JPEG or x.Png were written with a
    // lower-case extension. This needs a file system that tells case apart.
    EXPECT_FALSE(Exists(Dir / "x.jpeg"));
    EXPECT_FALSE(Exists(Dir / "x.png"));
}

// The extension .bin names no picture type, so the type comes from the option alone and no .gif is
// added to the name.
TEST_F(CommandLine, MosaicTypeOptionKeepsTheOutputNameAsGiven) {
    const std::string out = Dir / "picture.bin";
    ASSERT_EQ(RunCli({"mosaic", Bmp, "--cell", "4", "--dab", "3,3", "-o", out, "--type", "gif"}).Status, 0);
    EXPECT_TRUE(StartsWith(ReadBytes(out), Bytes{'G', 'I', 'F', '8', '7', 'a'}));
    EXPECT_FALSE(Exists(Dir / "picture.gif"));
}

TEST_F(CommandLine, MosaicRefusesAnOutputNamedForAnotherTypeThanTheTypeOption) {
    const std::vector<std::string> mosaic{"mosaic", Bmp, "--cell", "4", "--dab", "3,3", "-o"};
    // The shared arguments end with -o, so Out has to be the first one inserted.
    auto run = [&](const std::string& Out, const std::string& Type) {
        std::vector<std::string> args = mosaic;
        args.insert(args.end(), {Out, "--type", Type});
        return RunCli(args);
    };
    CliRun wrong = run(Dir / "x.png", "jpeg");
    EXPECT_EQ(wrong.Status, 2);
    EXPECT_TRUE(
        wrong.Err.starts_with("quilto-cli: -o \"" + Dir / "x.png" + "\" names a PNG file, but --type is jpeg\n"))
        << wrong.Err;
    EXPECT_FALSE(Exists(Dir / "x.png"));
    // Both extensions of a JPEG agree with --type jpeg, in upper case as well.
    for (const char* name : {"x.JPG", "x.jpeg"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(run(Dir / name, "jpeg").Status, 0);
        EXPECT_TRUE(StartsWith(ReadBytes(Dir / name), Bytes{0xFF, 0xD8, 0xFF}));
    }
}

TEST_F(CommandLine, JpegErrorsCarryLibjpegsOwnText) {
    const std::string named = Dir / "png.jpg";
    // The extension picks the decoder, so libjpeg is given a PNG; the 0x89 0x50 in its message are
    // the first two bytes of the PNG signature.
    WriteBytes(named, ReadBytes(Png));
    // The loader's own message has only the number; the text after it in the output below is added
    // by quilto-cli.
    ASSERT_EQ(LoadError(named), "JPEG error #53");
    CliRun run = RunCli({"info", named});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "quilto-cli: " + named + ": JPEG error #53: Not a JPEG file: starts with 0x89 0x50.\n");
}

TEST_F(CommandLine, InfoRefusesWhatIsNoRegularFileAtOnce) {
    // Opening a FIFO that has no writer blocks, and /dev/zero never ends. Both bear the extension
    // of a picture type, so they are not refused for their names, and a run that tried to read
    // them would hang until its alarm kills it.
    const std::string fifo = awkward::MakeFifo(Dir / "x.png");
    const std::string zero = awkward::MakeLink(Dir / "zero.bmp", "/dev/zero");
    CliRun run = RunCli({"info", fifo, zero, Bmp});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, Bmp + "\t20\t10\n");
    EXPECT_EQ(run.Err, "quilto-cli: " + fifo + ": Cannot open file \"" + fifo + "\". Not a regular file.\n" +
                           "quilto-cli: " + zero + ": Cannot open file \"" + zero + "\". Not a regular file.\n");
}

TEST_F(CommandLine, FailedWriteIsReportedWithTheOutputsNameAndKeepsTheOldFile) {
    const std::string missingFolder = Dir / "no/such/folder/out.png";
    CliRun run = RunCli({"convert", Bmp, missingFolder});
    // The command line itself is right, so this is status 1 and not 2.
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(run.Err.starts_with("quilto-cli: " + missingFolder + ": Cannot create file \"")) << run.Err;

    // An empty picture cannot be saved as PNG: the file already there stays.
    const std::string empty = Dir / "empty.bmp", target = Dir / "kept.png";
    // A file of no bytes loads as an empty picture, so the run gets as far as saving.
    WriteBytes(empty, {});
    WriteBytes(target, {'o', 'l', 'd'});
    run = RunCli({"mosaic", empty, "--cell", "8", "--dab", "0,0", "-o", target});
    EXPECT_EQ(run.Status, 1);
    // The message names the output and not the input, which shows that the saving failed and not
    // the loading.
    EXPECT_EQ(run.Err, "quilto-cli: " + target + ": " + WithFullStop(EmptyPictureMessage) + "\n");
    // A run that emptied the target before the encoder had accepted the picture would lose these
    // three bytes.
    EXPECT_TRUE(ReadBytes(target) == (Bytes{'o', 'l', 'd'}));
}

} // namespace
