/*
 * Runs quilto-cli with "-" in place of file names and checks its exit status, standard output and
 * standard error. The fixture first writes one small picture per save format into a scratch
 * folder. The tests then hand RunCli an argument list, the bytes for standard input and, in the
 * last test, a kind of standard output that refuses writes. Where a picture should come out, the
 * same command run on files supplies the expected bytes, so no picture data is stored here.
 */
#include "tests/cli/CliSupport.h"

#include "graphics/PictureFormats.h"
#include "graphics/PictureSaving.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

std::string Text(const Bytes& Bytes) {
    return {Bytes.begin(), Bytes.end()};
}

// One picture of each type the decoders read, and what the file route
// writes for each command; "-" then stands for standard input and output.
class Pipes : public testing::Test {
  protected:
    void SetUp() override {
        // The tests find these files again by name, such as in.png, and the info check below
        // expects their size, 23 by 17.
        for (const SaveFormat& format : SaveFormats)
            SavePictureFile(TestPicture(23, 17, 5), Dir / (std::string("in") + format.Extension), format.Type, 80);
    }
    ScratchDir Dir;
};

TEST_F(Pipes, EveryCommandReadsAndWritesTheStreamsAsItDoesFiles) {
    struct Case {
        const char* What;
        std::vector<std::string> Piped; // "IN" is replaced by the input file, which also goes to stdin
        std::vector<std::string> Files; // the same with files, writing fileEXT
        bool ToStdout;
    };
    const std::vector<std::string> steps{"--cell", "6", "--brush", "2", "--dab", "5,5", "--rect", "10,2,9,9"};
    // Passes --type even when Out is a file, so the piped run and the file run differ only in
    // where the bytes come from and go to.
    auto mosaic = [&](const std::string& In, const std::string& Out, const std::string& Type) {
        std::vector<std::string> args{"mosaic", In};
        args.insert(args.end(), steps.begin(), steps.end());
        args.insert(args.end(), {"-o", Out, "--type", Type});
        return args;
    };
    for (const SaveFormat& input : SaveFormats) {
        const std::string file = Dir / (std::string("in") + input.Extension);
        const std::string inputBytes = Text(ReadBytes(file));
        for (const SaveFormat& output : SaveFormats) {
            const std::string out = Dir / (std::string("file") + output.Extension);
            // Each Files list writes to out, whatever the Piped list does, so the expected bytes
            // can be read from the same place in each case.
            const Case cases[] = {
                {"mosaic - -o -", mosaic("-", "-", output.Name), mosaic(file, out, output.Name), true},
                {"mosaic - -o FILE", mosaic("-", out, output.Name), mosaic(file, out, output.Name), false},
                {"mosaic FILE -o -", mosaic(file, "-", output.Name), mosaic(file, out, output.Name), true},
                {"convert - OUT", {"convert", "-", out}, {"convert", file, out}, false},
                {"convert IN -", {"convert", file, "-", "--type", output.Name}, {"convert", file, out}, true},
                {"convert - -", {"convert", "-", "-", "--type", output.Name}, {"convert", file, out}, true},
            };
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.What) + " from " + input.Name + " to " + output.Name);
                // The file run has to come first and its result has to be removed. The piped run
                // may write to the same path, and a leftover file would pass for its output or
                // trip the check that no file appears.
                ASSERT_EQ(RunCli(c.Files).Status, 0);
                const std::string expected = Text(ReadBytes(out));
                std::remove(out.c_str());
                // The input bytes go to standard input even when the command names a file, so such
                // a command must give the right result with unread input waiting.
                const CliRun run = RunCli(c.Piped, inputBytes);
                EXPECT_EQ(run.Status, 0) << run.Err;
                EXPECT_EQ(run.Err, "");
                if (c.ToStdout) {
                    EXPECT_EQ(run.Out, expected);
                    EXPECT_FALSE(Exists(out));
                } else {
                    EXPECT_EQ(Text(ReadBytes(out)), expected);
                    EXPECT_EQ(run.Out, "");
                }
            }
        }
        // Names "-" and a file in one call: the lines come in argument order, and standard input
        // is listed under the name "-".
        const CliRun info = RunCli({"info", "-", file}, inputBytes);
        EXPECT_EQ(info.Status, 0);
        EXPECT_EQ(info.Out, "-\t23\t17\n" + file + "\t23\t17\n");
    }
}

TEST_F(Pipes, WhatCannotBeReadIsReportedAndNothingGoesToStandardOutput) {
    const std::string png = Text(ReadBytes(Dir / "in.png"));
    struct Case {
        const char* What;
        std::string Input;
        std::string Message;
    };
    const Case cases[] = {
        {"nothing", "", "unsupported file type."},
        {"words", "some words\n", "unsupported file type."},
        {"a cut PNG", png.substr(0, png.size() / 2), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // --type is given here so that the input is the one thing the command can object to.
        const CliRun run = RunCli({"mosaic", "-", "--cell", "4", "--dab", "1,1", "-o", "-", "--type", "bmp"}, c.Input);
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Out, "");
        EXPECT_TRUE(run.Err.starts_with("quilto-cli: standard input: " + c.Message)) << run.Err;
    }
    // The reverse of the loop above: the picture is whole and --type is missing. That is a usage
    // error, with status 2 instead of 1.
    const CliRun noType = RunCli({"mosaic", "-", "--cell", "4", "--dab", "1,1", "-o", "-"}, png);
    EXPECT_EQ(noType.Status, 2);
    EXPECT_EQ(noType.Out, "");
    EXPECT_TRUE(noType.Err.starts_with("quilto-cli: writing to standard output (\"-\") needs --type\n")) << noType.Err;
}

// A standard output that cannot be written, on a full disk or closed, is
// reported once by every command that writes there, with status 1; info
// stops at the first line it cannot write, after reporting what it could
// not read before it.
TEST_F(Pipes, AStandardOutputThatCannotBeWrittenIsReported) {
    const std::string png = Dir / "in.png", missing = Dir / "missing.png";
    const std::string writeError = "quilto-cli: standard output: cannot write to standard output.\n";
    struct Case {
        std::vector<std::string> Args;
        std::string ErrBefore; // what err begins with ahead of writeError
    };
    const Case cases[] = {
        {{"info", png}, ""},
        {{"info", png, Dir / "in.bmp", Dir / "in.gif"}, ""},
        {{"info", missing, png}, "quilto-cli: " + missing + ": Cannot open file \""},
        {{"convert", png, "-", "--type", "bmp"}, ""},
        {{"mosaic", png, "--cell", "4", "--dab", "1,1", "-o", "-", "--type", "png"}, ""},
    };
    for (StandardOutput output : {StandardOutput::Full, StandardOutput::Closed}) {
        for (const Case& c : cases) {
            SCOPED_TRACE((output == StandardOutput::Full ? "full: " : "closed: ") + c.Args[0] + " " + c.Args[1]);
            const CliRun run = RunCli(c.Args, "", output);
            EXPECT_EQ(run.Status, 1);
            EXPECT_TRUE(run.Err.starts_with(c.ErrBefore)) << run.Err;
            EXPECT_TRUE(run.Err.ends_with(writeError)) << run.Err;
            // Together with the check above, this proves the message appears once: the first place
            // it is found is also the end of the text. Had it been printed twice, find would
            // return the earlier place.
            EXPECT_EQ(run.Err.find(writeError), run.Err.size() - writeError.size()) << run.Err;
        }
    }
}

} // namespace
