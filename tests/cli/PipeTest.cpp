#include "tests/cli/CliSupport.h"

#include "graphics/PictureFormats.h"
#include "graphics/PictureSaving.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

std::string Text(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

// One picture of each type the decoders read, and what the file route
// writes for each command; "-" then stands for standard input and output.
class Pipes : public testing::Test {
  protected:
    void SetUp() override {
        for (const SaveFormat& format : SaveFormats)
            SavePictureFile(TestPicture(23, 17, 5), dir / (std::string("in") + format.Extension), format.Type, 80);
    }
    ScratchDir dir;
};

TEST_F(Pipes, EveryCommandReadsAndWritesTheStreamsAsItDoesFiles) {
    struct Case {
        const char* what;
        std::vector<std::string> piped; // "IN" is replaced by the input file, which also goes to stdin
        std::vector<std::string> files; // the same with files, writing fileEXT
        bool toStdout;
    };
    const std::vector<std::string> steps{"--cell", "6", "--brush", "2", "--dab", "5,5", "--rect", "10,2,9,9"};
    auto mosaic = [&](const std::string& in, const std::string& out, const std::string& type) {
        std::vector<std::string> args{"mosaic", in};
        args.insert(args.end(), steps.begin(), steps.end());
        args.insert(args.end(), {"-o", out, "--type", type});
        return args;
    };
    for (const SaveFormat& input : SaveFormats) {
        const std::string file = dir / (std::string("in") + input.Extension);
        const std::string inputBytes = Text(ReadBytes(file));
        for (const SaveFormat& output : SaveFormats) {
            const std::string out = dir / (std::string("file") + output.Extension);
            const Case cases[] = {
                {"mosaic - -o -", mosaic("-", "-", output.Name), mosaic(file, out, output.Name), true},
                {"mosaic - -o FILE", mosaic("-", out, output.Name), mosaic(file, out, output.Name), false},
                {"mosaic FILE -o -", mosaic(file, "-", output.Name), mosaic(file, out, output.Name), true},
                {"convert - OUT", {"convert", "-", out}, {"convert", file, out}, false},
                {"convert IN -", {"convert", file, "-", "--type", output.Name}, {"convert", file, out}, true},
                {"convert - -", {"convert", "-", "-", "--type", output.Name}, {"convert", file, out}, true},
            };
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.what) + " from " + input.Name + " to " + output.Name);
                ASSERT_EQ(RunCli(c.files).status, 0);
                const std::string expected = Text(ReadBytes(out));
                std::remove(out.c_str());
                const CliRun run = RunCli(c.piped, inputBytes);
                EXPECT_EQ(run.status, 0) << run.err;
                EXPECT_EQ(run.err, "");
                if (c.toStdout) {
                    EXPECT_EQ(run.out, expected);
                    EXPECT_FALSE(Exists(out));
                } else {
                    EXPECT_EQ(Text(ReadBytes(out)), expected);
                    EXPECT_EQ(run.out, "");
                }
            }
        }
        const CliRun info = RunCli({"info", "-", file}, inputBytes);
        EXPECT_EQ(info.status, 0);
        EXPECT_EQ(info.out, "-\t23\t17\n" + file + "\t23\t17\n");
    }
}

TEST_F(Pipes, WhatCannotBeReadIsReportedAndNothingGoesToStandardOutput) {
    const std::string png = Text(ReadBytes(dir / "in.png"));
    struct Case {
        const char* what;
        std::string input;
        std::string message;
    };
    const Case cases[] = {
        {"nothing", "", "unsupported file type."},
        {"words", "some words\n", "unsupported file type."},
        {"a cut PNG", png.substr(0, png.size() / 2), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CliRun run = RunCli({"mosaic", "-", "--cell", "4", "--dab", "1,1", "-o", "-", "--type", "bmp"}, c.input);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with("quilto-cli: standard input: " + c.message)) << run.err;
    }
    const CliRun noType = RunCli({"mosaic", "-", "--cell", "4", "--dab", "1,1", "-o", "-"}, png);
    EXPECT_EQ(noType.status, 2);
    EXPECT_EQ(noType.out, "");
    EXPECT_TRUE(noType.err.starts_with("quilto-cli: writing to standard output (\"-\") needs --type\n")) << noType.err;
}

// A standard output that cannot be written, on a full disk or closed, is
// reported once by every command that writes there, with status 1; info
// stops at the first line it cannot write, after reporting what it could
// not read before it.
TEST_F(Pipes, AStandardOutputThatCannotBeWrittenIsReported) {
    const std::string png = dir / "in.png", missing = dir / "missing.png";
    const std::string writeError = "quilto-cli: standard output: cannot write to standard output.\n";
    struct Case {
        std::vector<std::string> args;
        std::string errBefore; // what err begins with ahead of writeError
    };
    const Case cases[] = {
        {{"info", png}, ""},
        {{"info", png, dir / "in.bmp", dir / "in.gif"}, ""},
        {{"info", missing, png}, "quilto-cli: " + missing + ": Cannot open file \""},
        {{"convert", png, "-", "--type", "bmp"}, ""},
        {{"mosaic", png, "--cell", "4", "--dab", "1,1", "-o", "-", "--type", "png"}, ""},
    };
    for (StandardOutput output : {StandardOutput::Full, StandardOutput::Closed}) {
        for (const Case& c : cases) {
            SCOPED_TRACE((output == StandardOutput::Full ? "full: " : "closed: ") + c.args[0] + " " + c.args[1]);
            const CliRun run = RunCli(c.args, "", output);
            EXPECT_EQ(run.status, 1);
            EXPECT_TRUE(run.err.starts_with(c.errBefore)) << run.err;
            EXPECT_TRUE(run.err.ends_with(writeError)) << run.err;
            EXPECT_EQ(run.err.find(writeError), run.err.size() - writeError.size()) << run.err;
        }
    }
}

} // namespace
