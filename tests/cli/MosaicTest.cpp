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

struct BrushSettings {
    std::optional<int> brush; // none: the default, 3
    int cell;
    std::optional<int> quality; // none: the default, 80
};

struct FillSettings {
    FillKind fill = FillKind::Average;
    std::optional<std::uint64_t> key; // of the secure fill
};

// What the window writes after one stroke of these dabs over the picture in
// file in: the source picture loaded as the window loads it, the working
// picture a copy of it, each dab painted with Image1's client rectangle (the
// picture's once loaded), the working picture saved.
void SaveAsWindow(const std::string& in, const std::string& out, SaveType type, const BrushSettings& settings,
                  const FillSettings& fill = {}) {
    TBitmap source;
    ASSERT_TRUE(LoadPictureFile(in, source));
    TBitmap working;
    working.Assign(source);
    const TRect client{0, 0, working.Width(), working.Height()};
    for (auto [x, y] : Dabs)
        PaintMosaicCells(working, client, x, y, settings.brush.value_or(3), settings.cell,
                         MosaicFill{fill.fill, &source, fill.key.value_or(0)});
    SavePictureFile(working, out, type, settings.quality.value_or(80));
}

std::vector<std::string> MosaicArgs(const std::vector<std::string>& inputs, const BrushSettings& settings,
                                    const FillSettings& fill = {}) {
    std::vector<std::string> args{"mosaic"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    args.insert(args.end(), {"--cell", std::to_string(settings.cell)});
    if (settings.brush)
        args.insert(args.end(), {"--brush", std::to_string(*settings.brush)});
    if (settings.quality)
        args.insert(args.end(), {"--quality", std::to_string(*settings.quality)});
    for (auto [x, y] : Dabs)
        args.insert(args.end(), {"--dab", std::to_string(x) + "," + std::to_string(y)});
    const char* const fillNames[] = {"average", "secure", "solid"};
    if (fill.fill != FillKind::Average)
        args.insert(args.end(), {"--fill", fillNames[static_cast<int>(fill.fill)]});
    if (fill.key)
        args.insert(args.end(), {"--fill-key", std::to_string(*fill.key)});
    return args;
}

// A 61 x 43 test picture written as name, in the type of its extension.
std::string MakeInput(const ScratchDir& dir, const std::string& name, std::uint32_t seed = 7) {
    std::string path = dir / name;
    const std::string upper = AsciiUpperCase(name);
    SaveType type = upper.ends_with(".JPG")   ? SaveType::Jpeg
                    : upper.ends_with(".PNG") ? SaveType::Png
                    : upper.ends_with(".GIF") ? SaveType::Gif
                                              : SaveType::Bmp;
    SavePictureFile(TestPicture(61, 43, seed), path, type, 90);
    return path;
}

struct OutputType {
    const char* extension;
    SaveType type;
};

std::ostream& operator<<(std::ostream& out, const OutputType& output) {
    return out << output.extension;
}

const OutputType OutputTypes[] = {
    {".jpg", SaveType::Jpeg}, {".bmp", SaveType::Bmp}, {".png", SaveType::Png}, {".gif", SaveType::Gif}};

class SameAsWindow : public testing::TestWithParam<std::tuple<std::string, OutputType>> {};

TEST_P(SameAsWindow, OutputIsByteForByteTheWindowsSave) {
    auto [inputExtension, output] = GetParam();
    ScratchDir dir;
    std::string in = MakeInput(dir, std::string("in") + inputExtension);
    const BrushSettings settings[] = {{std::nullopt, 8, std::nullopt}, {5, 7, 300}, {1, 2, -1}, {12, 32, 0}};
    for (const BrushSettings& s : settings) {
        SCOPED_TRACE("cell " + std::to_string(s.cell));
        std::string expected = dir / (std::string("window") + output.extension);
        SaveAsWindow(in, expected, output.type, s);
        std::vector<std::string> args = MosaicArgs({in}, s);
        std::string actual = dir / (std::string("cli") + output.extension);
        args.insert(args.end(), {"-o", actual});
        CliRun run = RunCli(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out + run.err, "");
        EXPECT_TRUE(ReadBytes(actual) == ReadBytes(expected));
    }
}

std::string CaseName(const testing::TestParamInfo<SameAsWindow::ParamType>& info) {
    return std::get<0>(info.param).substr(1) + "To" + (std::get<1>(info.param).extension + 1);
}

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
    const std::pair<BrushSettings, FillSettings> runs[] = {{{2, 4, {}}, {FillKind::Average, 9}},
                                                           {{2, 4, {}}, {FillKind::Secure, 9}},
                                                           {{5, 8, {}}, {FillKind::Secure, 18446744073709551615U}},
                                                           {{12, 32, {}}, {FillKind::Solid, {}}}};
    for (const auto& [brush, fill] : runs) {
        SCOPED_TRACE("fill " + std::to_string(static_cast<int>(fill.fill)) + " cell " + std::to_string(brush.cell));
        SaveAsWindow(in, dir / "window.png", SaveType::Png, brush, fill);
        std::vector<std::string> args = MosaicArgs({in}, brush, fill);
        args.insert(args.end(), {"-o", dir / "cli.png"});
        ASSERT_EQ(RunCli(args).status, 0);
        EXPECT_TRUE(ReadBytes(dir / "cli.png") == ReadBytes(dir / "window.png"));
    }
    std::vector<std::string> args = MosaicArgs({in}, {3, 8, {}}, {FillKind::Secure, {}});
    args.insert(args.end(), {"-o", dir / "first.png"});
    ASSERT_EQ(RunCli(args).status, 0);
    args.back() = dir / "second.png";
    ASSERT_EQ(RunCli(args).status, 0);
    EXPECT_FALSE(ReadBytes(dir / "first.png") == ReadBytes(dir / "second.png"));
}

TEST(MosaicBatch, DamagedPictureIsReportedAndTheOthersAreWritten) {
    ScratchDir dir, outDir;
    std::vector<std::string> inputs = {MakeInput(dir, "first.bmp", 1), MakeInput(dir, "broken.png", 2),
                                       MakeInput(dir, "second.jpg", 3), MakeInput(dir, "third.GIF", 4)};
    Bytes png = ReadBytes(inputs[1]);
    png.resize(png.size() / 2);
    WriteBytes(inputs[1], png);
    const std::string decoderMessage = LoadError(inputs[1]);
    ASSERT_FALSE(decoderMessage.empty());
    const BrushSettings settings{4, 6, 55};
    std::vector<std::string> args = MosaicArgs(inputs, settings);
    args.insert(args.end(), {"--out-dir", outDir.Path()});

    CliRun run = RunCli(args);

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quilto-cli: " + inputs[1] + ": " + WithFullStop(decoderMessage) + "\n");
    EXPECT_EQ(run.out, "");
    const std::pair<std::string, SaveType> written[] = {
        {"m_first.bmp", SaveType::Bmp}, {"m_second.jpg", SaveType::Jpeg}, {"m_third.gif", SaveType::Gif}};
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
    args.insert(args.end(), {"--out-dir", outDir.Path() + "/", "--type", "png"});
    ASSERT_EQ(RunCli(args).status, 0);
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
    ASSERT_EQ(RunCli(args).status, 0);
    for (int i = 0; i < 2; ++i) {
        SaveAsWindow(inputs[i], dir / "expected.bmp", SaveType::Bmp, {3, 8, {}});
        EXPECT_TRUE(ReadBytes(outDir / ("m_" + names[i] + ".bmp")) == ReadBytes(dir / "expected.bmp")) << i;
    }
}

// --out-dir is made with its missing parents, as mkdir -p makes them, once a
// picture is there to be written; a name that cannot be a folder fails every
// picture with the folder's name and what stands in the way.
TEST(MosaicBatch, TheOutputFolderIsMadeWithItsParents) {
    ScratchDir dir;
    const std::vector<std::string> inputs{MakeInput(dir, "a.bmp", 1), MakeInput(dir, "b.bmp", 2)};
    std::ofstream(dir / "file") << "a file";
    struct Case {
        std::string outDir;
        std::string made;  // the folder that holds m_a.bmp afterwards
        std::string error; // err, when the run fails
    };
    const Case cases[] = {
        {dir / "new", dir / "new", ""},
        {dir / "x/y/z", dir / "x/y/z", ""},
        {dir / "p/q/", dir / "p/q", ""},
        {dir / "file", "", "Cannot create folder \"" + dir / "file" + "\". Not a directory"},
        {dir / "file/sub", "", "Cannot create folder \"" + dir / "file/sub" + "\". Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outDir);
        std::vector<std::string> args = MosaicArgs(inputs, {3, 8, {}});
        args.insert(args.end(), {"--out-dir", c.outDir});
        const CliRun run = RunCli(args);
        if (c.error.empty()) {
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.err, "");
            EXPECT_TRUE(std::filesystem::is_directory(c.made));
            for (const char* name : {"/m_a.bmp", "/m_b.bmp"})
                EXPECT_TRUE(StartsWith(ReadBytes(c.made + name), Bytes{'B', 'M'})) << name;
            continue;
        }
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "quilto-cli: " + c.outDir + "/m_a.bmp: " + c.error + ".\n" + "quilto-cli: " + c.outDir +
                               "/m_b.bmp: " + c.error + ".\n");
    }
    EXPECT_EQ(Slurp(dir / "file"), "a file");

    // Nothing is made for a batch of which no picture could be read.
    std::vector<std::string> args = MosaicArgs({dir / "missing.bmp"}, {3, 8, {}});
    args.insert(args.end(), {"--out-dir", dir / "unused"});
    EXPECT_EQ(RunCli(args).status, 1);
    EXPECT_FALSE(Exists(dir / "unused"));
}

TEST(MosaicBatch, NeverWritesOneOutputTwiceNorOverAnotherInput) {
    ScratchDir dir, other, outDir;
    std::string first = MakeInput(dir, "x.bmp", 1), twin = MakeInput(other, "x.bmp", 2);
    std::vector<std::string> args = MosaicArgs({first, twin}, {3, 8, {}});
    args.insert(args.end(), {"--out-dir", outDir.Path()});
    CliRun run = RunCli(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quilto-cli: " + (outDir / "m_x.bmp") +
                           ": not written: an earlier picture of this run was saved under this name.\n");
    SaveAsWindow(first, dir / "expected.bmp", SaveType::Bmp, {3, 8, {}});
    EXPECT_TRUE(ReadBytes(outDir / "m_x.bmp") == ReadBytes(dir / "expected.bmp"));

    // a.bmp would be written to m_a.bmp, which is also an input.
    std::string a = MakeInput(dir, "a.bmp", 3), ma = MakeInput(dir, "m_a.bmp", 4);
    Bytes before = ReadBytes(ma);
    args = MosaicArgs({a, ma}, {3, 8, {}});
    args.insert(args.end(), {"--out-dir", dir.Path()});
    run = RunCli(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(ma + ": not written: it is another picture of this run."), std::string::npos) << run.err;
    EXPECT_TRUE(ReadBytes(ma) == before);
    EXPECT_TRUE(Exists(dir / "m_m_a.bmp"));
}

TEST(MosaicBatch, ShowsProgressOnATerminalOnly) {
    ScratchDir dir;
    std::vector<std::string> args = MosaicArgs({MakeInput(dir, "a.bmp"), MakeInput(dir, "b.bmp")}, {3, 8, {}});
    args.insert(args.end(), {"--out-dir", dir.Path()});

    CliRun terminal = RunCliOnTerminal(args);
    EXPECT_EQ(terminal.status, 0);
    EXPECT_NE(terminal.out.find("\r[1/2] " + (dir / "a.bmp")), std::string::npos) << terminal.out;
    EXPECT_NE(terminal.out.find("\r[2/2] " + (dir / "b.bmp")), std::string::npos) << terminal.out;

    args.push_back("--quiet");
    EXPECT_EQ(RunCliOnTerminal(args).out, "");
    args.pop_back();
    CliRun redirected = RunCli(args);
    EXPECT_EQ(redirected.out + redirected.err, "");
}

} // namespace
