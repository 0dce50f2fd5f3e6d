// quilto-cli find and mosaic --find on a picture of text that the test
// draws: the lines printed are the finder's items, and mosaic --find paints
// what mosaic --rect paints with the boxes printed.

#include "tests/cli/CliSupport.h"
#include "tests/find/TextPicture.h"

#include "find/FindItems.h"
#include "graphics/PictureFormats.h"
#include "graphics/PictureSaving.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Lines of a chat: an address, a phone number and a link among words.
TBitmap Chat(bool Dark) {
    // Each Write puts down one line with one item among plain words, from top to bottom an email,
    // a phone number and a url. The tests below expect these kinds in this order, so a change to
    // the text changes what they must expect.
    TextPicture picture(300, 84, Dark);
    picture.Write(6, 18, "Ask ann.lee@example.com first", 12);
    picture.Write(6, 44, "or call (555) 123-4567 today", 12);
    picture.Write(6, 70, "notes at https://example.org/n", 12);
    return picture.Bitmap();
}

// Gives each test the same chat twice, light as PNG and dark as BMP, in a scratch folder of its
// own, so that a test can write further files beside them.
class FindCommand : public testing::Test {
  protected:
    void SetUp() override {
        SavePictureFile(Chat(false), Light, SaveType::Png, 80);
        SavePictureFile(Chat(true), Dark, SaveType::Bmp, 80);
    }
    // Has to stand before Light and Dark: members are initialised in the order of their
    // declaration, and both paths are built from it.
    ScratchDir Dir;
    const std::string Light = Dir / "light.png";
    const std::string Dark = Dir / "dark.bmp";
};

// What find prints for the picture in Path, by the finder in this process.
std::string Lines(const std::string& Path, const FindOptions& Options, bool WithText) {
    TBitmap picture;
    LoadPictureFile(Path, picture);
    std::ostringstream out;
    for (const FoundItem& item : FindItems(picture, Options)) {
        // Right and Bottom become a width and a height: a box with Left 6, Top 8, Right 106 and
        // Bottom 20 is printed as 6,8,100,12. RectSteps hands this form on to --rect unchanged.
        out << FindKindName(item.Kind) << '\t' << item.Box.Left << ',' << item.Box.Top << ','
            << item.Box.Right - item.Box.Left << ',' << item.Box.Bottom - item.Box.Top;
        if (WithText)
            out << '\t' << item.Text;
        out << '\n';
    }
    return out.str();
}

TEST_F(FindCommand, PrintsEachItemsKindAndBox) {
    for (const std::string& path : {Light, Dark}) {
        const CliRun run = RunCli({"find", path});
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        // The command gets no options here, so this also holds its defaults to those of a default
        // FindOptions.
        EXPECT_EQ(run.Out, Lines(path, FindOptions{}, false));
        std::istringstream lines(run.Out);
        std::vector<std::string> kinds;
        // The kind is what stands before the first tab. Comparing the whole list fails on a
        // missing item, an extra one and a changed order.
        for (std::string line; std::getline(lines, line);)
            kinds.push_back(line.substr(0, line.find('\t')));
        EXPECT_EQ(kinds, (std::vector<std::string>{"email", "phone", "url"})) << run.Out;
    }
}

TEST_F(FindCommand, TextAndTheKindsAsked) {
    // Both spellings, "--find url" and "--find=email", are mixed, and url is asked for twice. The
    // output must equal that of options naming each kind once, so the repeat may not print the
    // link again.
    const CliRun run = RunCli({"find", Light, "--text", "--find", "url", "--find=email", "--find", "url"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    FindOptions options;
    options.Kinds = {FindKind::Url, FindKind::Email};
    EXPECT_EQ(run.Out, Lines(Light, options, true));
    EXPECT_NE(run.Out.find("email\t"), std::string::npos);
    // The tab before and the line end after make the address the whole last field; a text that
    // took in the word "first" would not match.
    EXPECT_NE(run.Out.find("\tann.lee@example.com\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("\thttps://example.org/n\n"), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find("phone"), std::string::npos);

    // With the kind text, "today" must be an item by itself and not part of a longer line of
    // words.
    const CliRun words = RunCli({"find", Dark, "--find", "text", "--text", "--find-lang", "eng"});
    EXPECT_EQ(words.Status, 0) << words.Err;
    EXPECT_NE(words.Out.find("text\t"), std::string::npos);
    EXPECT_NE(words.Out.find("\ttoday\n"), std::string::npos) << words.Out;
}

TEST_F(FindCommand, ReadsStandardInput) {
    const Bytes png = ReadBytes(Light);
    // The string is built from a range, not from a C string, so the zero bytes inside a PNG do not
    // cut it short.
    const CliRun run = RunCli({"find", "-"}, std::string(png.begin(), png.end()));
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, Lines(Light, FindOptions{}, false));
}

TEST_F(FindCommand, ExitStatus) {
    WriteBytes(Dir / "not.png", Bytes{'n', 'o'});
    SavePictureFile(TextPicture(40, 30, false).Bitmap(), Dir / "blank.png", SaveType::Png, 80);
    struct Case {
        std::vector<std::string> Args;
        int Status;
        // A piece that the error output must contain. The empty one is found in any output, so its
        // row tests the status alone.
        const char* Err;
    };
    // Status 0 covers a picture without items, 1 a picture or language that cannot be used, and 2
    // a wrong command line. An unknown language is thus a 1, but an empty --find-lang a 2. Options
    // belong to their command: --cell is unknown to find, and --text to mosaic.
    const std::vector<Case> cases{
        {{"find", Dir / "blank.png"}, 0, ""},
        {{"find", Dir / "missing.png"}, 1, "missing.png"},
        {{"find", Dir / "not.png"}, 1, "not.png"},
        {{"find", Light, "--find-lang", "no_such_language"}, 1, "no_such_language"},
        {{"find"}, 2, "find needs one picture"},
        {{"find", Light, Dark}, 2, "find needs one picture"},
        {{"find", Light, "--find", "mail"}, 2, "--find must be email, phone, card, iban, url or text"},
        {{"find", Light, "--find"}, 2, "--find needs a value"},
        {{"find", Light, "--find-lang="}, 2, "--find-lang needs"},
        {{"find", Light, "--cell", "4"}, 2, "unknown option \"--cell\""},
        {{"find", Light, "--text=yes"}, 2, "unknown option"},
        {{"mosaic", Light, "--cell", "4", "--text", "-o", Dir / "o.bmp"}, 2, "unknown option \"--text\""},
        {{"mosaic", Light, "--cell", "4", "-o", Dir / "o.bmp"}, 2, "at least one --dab, --rect or --find"},
        {{"info", Light, "--find", "email"}, 2, "unknown option"},
    };
    for (const Case& c : cases) {
        const CliRun run = RunCli(c.Args);
        EXPECT_EQ(run.Status, c.Status) << c.Args.back() << ": " << run.Err;
        EXPECT_NE(run.Err.find(c.Err), std::string::npos) << run.Err;
        if (c.Status != 0) {
            EXPECT_EQ(run.Out, "");
        }
    }
}

// The --rect steps for the boxes that find prints for Kinds.
std::vector<std::string> RectSteps(const std::string& Path, const std::vector<std::string>& Kinds) {
    std::vector<std::string> args{"find", Path};
    for (const std::string& kind : Kinds)
        args.insert(args.end(), {"--find", kind});
    const CliRun run = RunCli(args);
    // EXPECT and not ASSERT, because a fatal assertion can stand only in a function that returns
    // void.
    EXPECT_EQ(run.Status, 0) << run.Err;
    std::vector<std::string> steps;
    std::istringstream lines(run.Out);
    // What follows the tab becomes the value of one step: "email", a tab and "6,8,100,12" give
    // --rect 6,8,100,12. This needs find to run without --text, which would add a field after the
    // box.
    for (std::string line; std::getline(lines, line);)
        steps.insert(steps.end(), {"--rect", line.substr(line.find('\t') + 1)});
    EXPECT_FALSE(steps.empty());
    return steps;
}

// Takes Head by value, so the caller's list stays as it was and calls can be nested.
std::vector<std::string> Joined(std::vector<std::string> Head, const std::vector<std::string>& Tail) {
    Head.insert(Head.end(), Tail.begin(), Tail.end());
    return Head;
}

TEST_F(FindCommand, MosaicFindPaintsWhatTheRectanglesOfFindPaint) {
    const std::vector<std::string> rects = RectSteps(Light, {"email", "phone"});
    struct Case {
        std::vector<std::string> Options;
        std::vector<std::string> Before;
        std::vector<std::string> After;
    };
    // The items are painted where the first --find stands among the steps.
    const std::vector<Case> cases{
        {{"--find", "email", "--find", "phone"}, {}, {}},
        {{"--dab", "30,40", "--find", "phone", "--rect", "0,0,50,20", "--find", "email", "--fill", "solid"},
         {"--dab", "30,40"},
         {"--rect", "0,0,50,20", "--fill", "solid"}},
    };
    for (const Case& c : cases) {
        const std::string found = Dir / "found.bmp", drawn = Dir / "drawn.bmp";
        const CliRun withFind = RunCli(Joined({"mosaic", Light, "--cell", "6", "-o", found}, c.Options));
        ASSERT_EQ(withFind.Status, 0) << withFind.Err;
        // In the second case the email box is painted before the rectangle 0,0,50,20, although
        // --find email follows it: both kinds take the place of the first --find, right after the
        // dab.
        const std::vector<std::string> steps = Joined(Joined(c.Before, rects), c.After);
        ASSERT_EQ(RunCli(Joined({"mosaic", Light, "--cell", "6", "-o", drawn}, steps)).Status, 0);
        EXPECT_EQ(ReadBytes(found), ReadBytes(drawn));
        EXPECT_NE(ReadBytes(found), ReadBytes(Dir / "light.png"));
    }
}

TEST_F(FindCommand, MosaicFindInABatchOfJobs) {
    const std::string out = Dir / "out";
    const CliRun batch = RunCli(
        {"mosaic", Light, Dark, "--cell", "5", "--find", "url", "--jobs", "2", "--out-dir", out, "--type", "bmp"});
    ASSERT_EQ(batch.Status, 0) << batch.Err;
    for (const std::string& path : {Light, Dark}) {
        const std::string alone = Dir / "alone.bmp";
        // The boxes come from find on this very picture, so a batch that painted one picture with
        // the other's boxes would be caught.
        ASSERT_EQ(RunCli(Joined({"mosaic", path, "--cell", "5", "-o", alone}, RectSteps(path, {"url"}))).Status, 0);
        const std::string name = path == Light ? "m_light.bmp" : "m_dark.bmp";
        EXPECT_EQ(ReadBytes(Dir / ("out/" + name)), ReadBytes(alone)) << name;
    }
}

} // namespace
