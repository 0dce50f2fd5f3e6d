#include "tests/cli/CliSupport.h"

#include "graphics/PictureSaving.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// A batch that meets every rule of a run: pictures of each type, a damaged
// one, a missing one, an output that is another input (a.bmp would become
// m_a.bmp), two pictures of one name where the first is large and slow and
// the second small (the first is written, the second refused), and two of
// another name where the first is damaged (the second is written). The
// outputs go beside the inputs of the first folder.
class Batch {
  public:
    Batch() {
        Make(Main / "a.bmp", 61, 43, 1, SaveType::Bmp);
        Make(Main / "m_a.bmp", 30, 20, 2, SaveType::Bmp);
        Make(Main / "b.jpg", 61, 43, 3, SaveType::Jpeg);
        Make(Main / "c.png", 40, 70, 4, SaveType::Png);
        Make(Main / "d.gif", 61, 43, 5, SaveType::Gif);
        Make(Main / "broken.png", 61, 43, 6, SaveType::Png);
        Bytes png = ReadBytes(Main / "broken.png");
        png.resize(png.size() / 2);
        WriteBytes(Main / "broken.png", png);
        Make(Main / "x.bmp", 1200, 900, 7, SaveType::Bmp);
        Make(Other / "x.bmp", 8, 8, 8, SaveType::Bmp);
        WriteBytes(Main / "y.gif", Bytes{'G', 'I', 'F', '8', '9', 'a'});
        Make(Other / "y.gif", 33, 17, 9, SaveType::Gif);
        Inputs = {Main / "a.bmp",  Main / "m_a.bmp",    Main / "b.jpg",       Main / "c.png",
                  Main / "d.gif",  Main / "broken.png", Main / "missing.bmp", Main / "x.bmp",
                  Other / "x.bmp", Main / "y.gif",      Other / "y.gif"};
    }

    // The mosaic of every input with the secure fill of one key, under
    // --jobs Jobs (none: the default).
    std::vector<std::string> Args(std::optional<int> Jobs) const {
        std::vector<std::string> args{"mosaic"};
        args.insert(args.end(), Inputs.begin(), Inputs.end());
        args.insert(args.end(), {"--cell", "4", "--rect", "5,3,50,30", "--dab", "20,40", "--fill", "secure",
                                 "--fill-key", "77", "--out-dir", Main.Path()});
        if (Jobs)
            args.insert(args.end(), {"--jobs", std::to_string(*Jobs)});
        return args;
    }

    // Every file of both folders by name, relative to its folder's.
    std::map<std::string, Bytes> Files() const {
        std::map<std::string, Bytes> files;
        for (const ScratchDir* dir : {&Main, &Other})
            for (const auto& entry : std::filesystem::directory_iterator(dir->Path()))
                files[(dir == &Main ? "main/" : "other/") + entry.path().filename().string()] = ReadBytes(entry.path());
        return files;
    }

    // Text with each folder's path put as the name of its folder.
    std::string Relative(std::string Text) const {
        for (const auto& [dir, name] : {std::pair{&Main, "main"}, std::pair{&Other, "other"}})
            for (std::size_t at; (at = Text.find(dir->Path())) != std::string::npos;)
                Text.replace(at, dir->Path().size(), name);
        return Text;
    }

  private:
    static void Make(const std::string& Path, int Width, int Height, std::uint32_t Seed, SaveType Type) {
        SavePictureFile(TestPicture(Width, Height, Seed), Path, Type, 90);
    }

    ScratchDir Main, Other;
    std::vector<std::string> Inputs;
};

// Eight at once write the same files and say the same, in the same order,
// as one after the other, and so does the default of every processor.
TEST(MosaicJobs, EightAtOnceWriteAndSayWhatOneAfterTheOtherDoes) {
    struct Result {
        int Status;
        std::string Err;
        std::map<std::string, Bytes> Files;
    };
    std::vector<Result> results;
    for (const std::optional<int> jobs : {std::optional<int>{1}, std::optional<int>{8}, std::optional<int>{}}) {
        const Batch batch;
        const CliRun run = RunCli(batch.Args(jobs));
        EXPECT_EQ(run.Out, "");
        results.push_back({run.Status, batch.Relative(run.Err), batch.Files()});
    }
    const Result& one = results[0];
    EXPECT_EQ(one.Status, 1);
    EXPECT_TRUE(one.Err.starts_with("quilto-cli: main/m_a.bmp: not written: it is another picture of this run.\n"))
        << one.Err;
    const std::vector<std::string> order = {"main/m_a.bmp:", "main/broken.png:", "main/missing.bmp:",
                                            "main/m_x.bmp: not written: an earlier", "main/y.gif:"};
    std::size_t at = 0;
    for (const std::string& name : order) {
        const std::size_t line = one.Err.find("quilto-cli: " + name, at);
        EXPECT_NE(line, std::string::npos) << name << " in order in:\n" << one.Err;
        at = line == std::string::npos ? at : line + 1;
    }
    EXPECT_EQ(std::count(one.Err.begin(), one.Err.end(), '\n'), 5) << one.Err;
    for (const char* written : {"main/m_b.jpg", "main/m_c.png", "main/m_d.gif", "main/m_m_a.bmp", "main/m_y.gif"})
        EXPECT_EQ(one.Files.count(written), 1U) << written;
    for (std::size_t k = 1; k < results.size(); ++k) {
        SCOPED_TRACE(k == 1 ? "--jobs 8" : "the default");
        EXPECT_EQ(results[k].Status, one.Status);
        EXPECT_EQ(results[k].Err, one.Err);
        EXPECT_TRUE(results[k].Files == one.Files);
    }
}

// The first picture of a name that is read is the one written under it:
// the large x.bmp of the first folder, not the small one that is done first.
TEST(MosaicJobs, AnEarlierPictureKeepsItsNameFromAFasterLaterOne) {
    const Batch one, eight;
    ASSERT_EQ(RunCli(one.Args(1)).Status, 1);
    ASSERT_EQ(RunCli(eight.Args(8)).Status, 1);
    const Bytes written = eight.Files().at("main/m_x.bmp");
    EXPECT_GT(written.size(), 1200U * 900U);
    EXPECT_TRUE(written == one.Files().at("main/m_x.bmp"));
}

// On a terminal the progress line and the messages that clear it come as
// they come one picture after the other.
TEST(MosaicJobs, TheProgressLineIsTheSameAtOnceAsOneAfterTheOther) {
    std::vector<std::string> shown;
    for (const int jobs : {1, 8}) {
        const Batch batch;
        const CliRun run = RunCliOnTerminal(batch.Args(jobs));
        EXPECT_EQ(run.Status, 1);
        shown.push_back(batch.Relative(run.Out));
    }
    EXPECT_NE(shown[0].find("\r[11/11] other/y.gif"), std::string::npos) << shown[0];
    EXPECT_EQ(shown[1], shown[0]);
}

} // namespace
