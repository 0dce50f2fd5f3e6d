/*
 * Runs the mosaic command as a separate program and compares the files it writes with files made
 * in this process by the painting and saving functions themselves. SaveAsWindow makes the expected
 * file and MosaicArgs the matching command line; both take the same settings and walk the same
 * Dabs in the same order, so a change to one needs the same change in the other. One group of
 * tests covers each pairing of input and output type and the fills. The other covers batches:
 * damaged inputs, output names and folders, clashes between names, and progress on a terminal.
 */
#include "tests/cli/CliSupport.h"

#include "tests/FileContents.h"

#include "document/MosaicBrush.h"
#include "files/FileNameParts.h"
#include "graphics/PictureFormats.h"
#include "graphics/PictureSaving.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <tuple>

namespace {

// Inside, on every edge, beyond the corner, far outside and next to each
// other, as the points of a stroke come.
const std::vector<std::pair<int, int>> Dabs = {{30, 20},  {31, 21},   {0, 0},  {60, 42},
                                               {-30, 10}, {500, 500}, {59, 5}, {3, 40}};

// One run's brush and quality. An empty optional makes MosaicArgs leave the option out, while
// SaveAsWindow puts in the number named beside it, so the program's own defaults are tested too.
struct BrushSettings {
    std::optional<int> Brush; // none: the default, 3
    int Cell;
    std::optional<int> Quality; // none: the default, 80
};

// The default is the average fill without a key, for which MosaicArgs adds no option.
struct FillSettings {
    FillKind Fill = FillKind::Average;
    std::optional<std::uint64_t> Key; // of the secure fill
};

// What the window writes after one stroke of these dabs over the picture in
// file in: the source picture loaded as the window loads it, the working
// picture a copy of it, each dab painted with Image1's client rectangle (the
// picture's once loaded), the working picture saved.
void SaveAsWindow(const std::string& In, const std::string& Out, SaveType Type, const BrushSettings& Settings,
                  const FillSettings& Fill = {}) {
    TBitmap source;
    // A failed ASSERT leaves this helper only, not the test that called it; the test then goes on
    // and fails at its comparison.
    ASSERT_TRUE(LoadPictureFile(In, source));
    TBitmap working;
    // The dabs change working while source keeps the loaded pixels. The fill is given a pointer to
    // source, so source has to live until the last dab is painted.
    working.Assign(source);
    const TRect client{0, 0, working.Width(), working.Height()};
    for (auto [x, y] : Dabs)
        PaintMosaicCells(working, client, x, y, Settings.Brush.value_or(3), Settings.Cell,
                         MosaicFill{Fill.Fill, &source, Fill.Key.value_or(0)});
    SavePictureFile(working, Out, Type, Settings.Quality.value_or(80));
}

// Returns a command line without an output: the caller adds -o or --out-dir at the end.
std::vector<std::string> MosaicArgs(const std::vector<std::string>& Inputs, const BrushSettings& Settings,
                                    const FillSettings& Fill = {}) {
    std::vector<std::string> args{"mosaic"};
    args.insert(args.end(), Inputs.begin(), Inputs.end());
    args.insert(args.end(), {"--cell", std::to_string(Settings.Cell)});
    if (Settings.Brush)
        args.insert(args.end(), {"--brush", std::to_string(*Settings.Brush)});
    if (Settings.Quality)
        args.insert(args.end(), {"--quality", std::to_string(*Settings.Quality)});
    for (auto [x, y] : Dabs)
        args.insert(args.end(), {"--dab", std::to_string(x) + "," + std::to_string(y)});
    // Indexed by the number of the FillKind, so the names must stand in the order of its values:
    // average 0, secure 1, solid 2.
    const char* const fillNames[] = {"average", "secure", "solid"};
    if (Fill.Fill != FillKind::Average)
        args.insert(args.end(), {"--fill", fillNames[static_cast<int>(Fill.Fill)]});
    if (Fill.Key)
        args.insert(args.end(), {"--fill-key", std::to_string(*Fill.Key)});
    return args;
}

// A 61 x 43 test picture written as name, in the type of its extension.
std::string MakeInput(const ScratchDir& Dir, const std::string& Name, std::uint32_t Seed = 7) {
    std::string path = Dir / Name;
    // The name is compared in upper case, so "third.GIF" is written as a GIF. A name with none of
    // the three extensions becomes a BMP.
    const std::string upper = AsciiUpperCase(Name);
    SaveType type = upper.ends_with(".JPG")   ? SaveType::Jpeg
                    : upper.ends_with(".PNG") ? SaveType::Png
                    : upper.ends_with(".GIF") ? SaveType::Gif
                                              : SaveType::Bmp;
    SavePictureFile(TestPicture(61, 43, Seed), path, type, 90);
    return path;
}

struct OutputType {
    const char* Extension;
    SaveType Type;
};

// Lets GoogleTest show the parameter of a failed case as its extension instead of as raw bytes. It
// has to stay in the namespace of OutputType to be found.
std::ostream& operator<<(std::ostream& Out, const OutputType& Output) {
    return Out << Output.Extension;
}

const OutputType OutputTypes[] = {
    {".jpg", SaveType::Jpeg}, {".bmp", SaveType::Bmp}, {".png", SaveType::Png}, {".gif", SaveType::Gif}};

class SameAsWindow : public testing::TestWithParam<std::tuple<std::string, OutputType>> {};

TEST_P(SameAsWindow, OutputIsByteForByteTheWindowsSave) {
    auto [inputExtension, output] = GetParam();
    ScratchDir dir;
    std::string in = MakeInput(dir, std::string("in") + inputExtension);
    // The first row leaves brush and quality to the defaults. The qualities 300 and -1 lie outside
    // 0 to 100; the program must accept them and write what SavePictureFile writes for the same
    // number.
    const BrushSettings settings[] = {{std::nullopt, 8, std::nullopt}, {5, 7, 300}, {1, 2, -1}, {12, 32, 0}};
    for (const BrushSettings& s : settings) {
        SCOPED_TRACE("cell " + std::to_string(s.Cell));
        std::string expected = dir / (std::string("window") + output.Extension);
        SaveAsWindow(in, expected, output.Type, s);
        std::vector<std::string> args = MosaicArgs({in}, s);
        std::string actual = dir / (std::string("cli") + output.Extension);
        args.insert(args.end(), {"-o", actual});
        CliRun run = RunCli(args);
        ASSERT_EQ(run.Status, 0) << run.Err;
        // A successful run is silent on both streams when they are not a terminal.
        EXPECT_EQ(run.Out + run.Err, "");
        // Compared inside EXPECT_TRUE, so a failure does not print two whole files byte by byte.
        EXPECT_TRUE(ReadBytes(actual) == ReadBytes(expected));
    }
}

// Both dots are dropped, as a test name may hold only letters, digits and underscores: ".jpg" and
// ".bmp" give "jpgTobmp".
std::string CaseName(const testing::TestParamInfo<SameAsWindow::ParamType>& Info) {
    return std::get<0>(Info.param).substr(1) + "To" + (std::get<1>(Info.param).Extension + 1);
}

// Four input types times four output types make 16 cases, each of which runs the program once for
// every row of settings.
INSTANTIATE_TEST_SUITE_P(EveryInputAndOutputType, SameAsWindow,
                         testing::Combine(testing::Values(std::string(".bmp"), std::string(".jpg"), std::string(".png"),
                                                          std::string(".gif")),
                                          testing::ValuesIn(OutputTypes)),
                         CaseName);

// Every fill paints as the window's; the secure fill's key, when given,
// fixes its noise, and without one each run draws its own.
TEST(MosaicFill, EveryFillIsTheWindowsAndTheKeyFixesTheNoise) {
    ScratchDir dir;
    const std::string in = MakeInput(dir, "in.png");
    // The average row has a key as well, which must be accepted and leave the output equal to the
    // window's. The key 18446744073709551615 is the largest 64-bit number, so reading keys as
    // signed or narrower numbers would fail here.
    const std::pair<BrushSettings, FillSettings> runs[] = {{{2, 4, {}}, {FillKind::Average, 9}},
                                                           {{2, 4, {}}, {FillKind::Secure, 9}},
                                                           {{5, 8, {}}, {FillKind::Secure, 18446744073709551615U}},
                                                           {{12, 32, {}}, {FillKind::Solid, {}}}};
    for (const auto& [brush, fill] : runs) {
        SCOPED_TRACE("fill " + std::to_string(static_cast<int>(fill.Fill)) + " cell " + std::to_string(brush.Cell));
        SaveAsWindow(in, dir / "window.png", SaveType::Png, brush, fill);
        std::vector<std::string> args = MosaicArgs({in}, brush, fill);
        args.insert(args.end(), {"-o", dir / "cli.png"});
        ASSERT_EQ(RunCli(args).Status, 0);
        EXPECT_TRUE(ReadBytes(dir / "cli.png") == ReadBytes(dir / "window.png"));
    }
    std::vector<std::string> args = MosaicArgs({in}, {3, 8, {}}, {FillKind::Secure, {}});
    args.insert(args.end(), {"-o", dir / "first.png"});
    ASSERT_EQ(RunCli(args).Status, 0);
    // The last argument is the value of -o, so the second run differs from the first in its output
    // name alone, and a difference between the files comes from the noise.
    args.back() = dir / "second.png";
    ASSERT_EQ(RunCli(args).Status, 0);
    EXPECT_FALSE(ReadBytes(dir / "first.png") == ReadBytes(dir / "second.png"));
}

TEST(MosaicBatch, DamagedPictureIsReportedAndTheOthersAreWritten) {
    ScratchDir dir, outDir;
    std::vector<std::string> inputs = {MakeInput(dir, "first.bmp", 1), MakeInput(dir, "broken.png", 2),
                                       MakeInput(dir, "second.jpg", 3), MakeInput(dir, "third.GIF", 4)};
    Bytes png = ReadBytes(inputs[1]);
    // Half the file is kept: it still begins as a PNG, but its data ends too early.
    png.resize(png.size() / 2);
    WriteBytes(inputs[1], png);
    // The decoder's message is taken in this process, to be looked for in the program's output.
    // The ASSERT makes sure that the cut did make the picture unreadable.
    const std::string decoderMessage = LoadError(inputs[1]);
    ASSERT_FALSE(decoderMessage.empty());
    const BrushSettings settings{4, 6, 55};
    std::vector<std::string> args = MosaicArgs(inputs, settings);
    args.insert(args.end(), {"--out-dir", outDir.Path()});

    CliRun run = RunCli(args);

    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "quilto-cli: " + inputs[1] + ": " + WithFullStop(decoderMessage) + "\n");
    EXPECT_EQ(run.Out, "");
    // The extension follows the type and not the input's spelling: third.GIF becomes m_third.gif.
    const std::pair<std::string, SaveType> written[] = {
        {"m_first.bmp", SaveType::Bmp}, {"m_second.jpg", SaveType::Jpeg}, {"m_third.gif", SaveType::Gif}};
    // Stands in step with written; inputs[1], the damaged one, is left out.
    const std::string sources[] = {inputs[0], inputs[2], inputs[3]};
    for (int i = 0; i < 3; ++i) {
        SaveAsWindow(sources[i], dir / "expected", written[i].second, settings);
        EXPECT_TRUE(ReadBytes(outDir / written[i].first) == ReadBytes(dir / "expected")) << written[i].first;
    }
    EXPECT_FALSE(Exists(outDir / "m_broken.png"));
}

TEST(MosaicBatch, TypeOptionChoosesTypeAndExtensionOfEveryOutput) {
    ScratchDir dir, outDir;
    std::vector<std::string> args = MosaicArgs({MakeInput(dir, "a.jpg"), MakeInput(dir, "b.name.bmp")}, {3, 8, {}});
    // The slash at the end of the folder's name must be accepted as well.
    args.insert(args.end(), {"--out-dir", outDir.Path() + "/", "--type", "png"});
    ASSERT_EQ(RunCli(args).Status, 0);
    // Only the last extension is replaced, so b.name.bmp becomes m_b.name.png. The first bytes of
    // each file show that its contents are PNG too, not just its name.
    for (const char* name : {"m_a.png", "m_b.name.png"})
        EXPECT_TRUE(StartsWith(ReadBytes(outDir / name), Bytes{0x89, 'P', 'N', 'G'})) << name;
    EXPECT_FALSE(Exists(outDir / "m_a.jpg"));
}

// GBK names, as an old archive unpacks them: not UTF-8, and alike once shown
// as text; each output keeps its input's bytes.
TEST(MosaicBatch, NamesThatAreNotUtf8AreKeptByteForByte) {
    ScratchDir dir, outDir;
    const std::string names[] = {"\xC4\xE3\xBA\xC3", "\xCA\xC0\xBD\xE7"}; // 你好 and 世界
    const std::vector<std::string> inputs = {MakeInput(dir, names[0] + ".bmp", 1),
                                             MakeInput(dir, names[1] + ".bmp", 2)};
    std::vector<std::string> args = MosaicArgs(inputs, {3, 8, {}});
    args.insert(args.end(), {"--out-dir", outDir.Path()});
    ASSERT_EQ(RunCli(args).Status, 0);
    for (int i = 0; i < 2; ++i) {
        SaveAsWindow(inputs[i], dir / "expected.bmp", SaveType::Bmp, {3, 8, {}});
        // A failure is labelled with the index, since the name itself is not valid UTF-8.
        EXPECT_TRUE(ReadBytes(outDir / ("m_" + names[i] + ".bmp")) == ReadBytes(dir / "expected.bmp")) << i;
    }
}

// --out-dir is made with its missing parents, as mkdir -p makes them, once a
// picture is there to be written; a name that cannot be a folder fails every
// picture with the folder's name and what stands in the way.
TEST(MosaicBatch, TheOutputFolderIsMadeWithItsParents) {
    ScratchDir dir;
    const std::vector<std::string> inputs{MakeInput(dir, "a.bmp", 1), MakeInput(dir, "b.bmp", 2)};
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the program runs.
    std::ofstream(dir / "file") << "a file";
    struct Case {
        std::string OutDir;
        std::string Made;  // the folder that holds m_a.bmp afterwards
        std::string Error; // err, when the run fails
    };
    // The rows go from one missing folder over three nested ones and a slash at the end to a plain
    // file in the way, first as the folder itself and then as its parent. In the messages / binds
    // tighter than +, so each path is joined before the text is put around it.
    const Case cases[] = {
        {dir / "new", dir / "new", ""},
        {dir / "x/y/z", dir / "x/y/z", ""},
        {dir / "p/q/", dir / "p/q", ""},
        {dir / "file", "", "Cannot create folder \"" + dir / "file" + "\". Not a directory"},
        {dir / "file/sub", "", "Cannot create folder \"" + dir / "file/sub" + "\". Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.OutDir);
        std::vector<std::string> args = MosaicArgs(inputs, {3, 8, {}});
        args.insert(args.end(), {"--out-dir", c.OutDir});
        const CliRun run = RunCli(args);
        if (c.Error.empty()) {
            EXPECT_EQ(run.Status, 0);
            EXPECT_EQ(run.Err, "");
            EXPECT_TRUE(std::filesystem::is_directory(c.Made));
            for (const char* name : {"/m_a.bmp", "/m_b.bmp"})
                EXPECT_TRUE(StartsWith(ReadBytes(c.Made + name), Bytes{'B', 'M'})) << name;
            continue;
        }
        EXPECT_EQ(run.Status, 1);
        // The folder's error is reported once for each picture, in the order of the inputs, under
        // the name of the output that could not be written.
        EXPECT_EQ(run.Err, "quilto-cli: " + c.OutDir + "/m_a.bmp: " + c.Error + ".\n" + "quilto-cli: " + c.OutDir +
                               "/m_b.bmp: " + c.Error + ".\n");
    }
    // The file that stood in the way keeps its contents.
    EXPECT_EQ(Slurp(dir / "file"), "a file");

    // Nothing is made for a batch of which no picture could be read.
    std::vector<std::string> args = MosaicArgs({dir / "missing.bmp"}, {3, 8, {}});
    args.insert(args.end(), {"--out-dir", dir / "unused"});
    EXPECT_EQ(RunCli(args).Status, 1);
    EXPECT_FALSE(Exists(dir / "unused"));
}

TEST(MosaicBatch, NeverWritesOneOutputTwiceNorOverAnotherInput) {
    ScratchDir dir, other, outDir;
    // Two inputs of the same name from different folders, both of which lead to m_x.bmp.
    std::string first = MakeInput(dir, "x.bmp", 1), twin = MakeInput(other, "x.bmp", 2);
    std::vector<std::string> args = MosaicArgs({first, twin}, {3, 8, {}});
    args.insert(args.end(), {"--out-dir", outDir.Path()});
    CliRun run = RunCli(args);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "quilto-cli: " + (outDir / "m_x.bmp") +
                           ": not written: an earlier picture of this run was saved under this name.\n");
    // The first input keeps the name: the output must be made from first, not from twin.
    SaveAsWindow(first, dir / "expected.bmp", SaveType::Bmp, {3, 8, {}});
    EXPECT_TRUE(ReadBytes(outDir / "m_x.bmp") == ReadBytes(dir / "expected.bmp"));

    // a.bmp would be written to m_a.bmp, which is also an input.
    std::string a = MakeInput(dir, "a.bmp", 3), ma = MakeInput(dir, "m_a.bmp", 4);
    Bytes before = ReadBytes(ma);
    // The output of a is refused because it would replace ma, but ma is still processed and goes
    // to m_m_a.bmp. The status is 1 although one picture was written.
    args = MosaicArgs({a, ma}, {3, 8, {}});
    args.insert(args.end(), {"--out-dir", dir.Path()});
    run = RunCli(args);
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find(ma + ": not written: it is another picture of this run."), std::string::npos) << run.Err;
    EXPECT_TRUE(ReadBytes(ma) == before);
    EXPECT_TRUE(Exists(dir / "m_m_a.bmp"));
}

TEST(MosaicBatch, ShowsProgressOnATerminalOnly) {
    ScratchDir dir;
    std::vector<std::string> args = MosaicArgs({MakeInput(dir, "a.bmp"), MakeInput(dir, "b.bmp")}, {3, 8, {}});
    args.insert(args.end(), {"--out-dir", dir.Path()});

    CliRun terminal = RunCliOnTerminal(args);
    EXPECT_EQ(terminal.Status, 0);
    // The carriage return takes each message back to the start of the line, so that it is written
    // over the one before.
    EXPECT_NE(terminal.Out.find("\r[1/2] " + (dir / "a.bmp")), std::string::npos) << terminal.Out;
    EXPECT_NE(terminal.Out.find("\r[2/2] " + (dir / "b.bmp")), std::string::npos) << terminal.Out;

    args.push_back("--quiet");
    EXPECT_EQ(RunCliOnTerminal(args).Out, "");
    // Takes --quiet off again, so this run is silent only because its output is not a terminal.
    // The outputs of the earlier runs are already in the folder, and replacing them must bring no
    // message either.
    args.pop_back();
    CliRun redirected = RunCli(args);
    EXPECT_EQ(redirected.Out + redirected.Err, "");
}

} // namespace
