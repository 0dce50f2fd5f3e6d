/*
 * Runs TIniFile against real files: a test puts raw bytes on disk, reads a key or writes one, then
 * compares the returned value or the file's whole content. Comparing whole content is what shows
 * that line endings, comments, blanks and foreign encodings survive a write. The failure tests
 * expect FileError and then check that the target and its folder are unchanged. Dir and Path are
 * the fixture's shared state, built afresh before each fixture test and removed after it, even
 * where the test took write permission off the folder.
 */
#include "files/TIniFile.h"
#include "files/FileError.h"

#include "tests/FileContents.h"
#include "tests/files/AwkwardFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps "\r\n" as given. Opening truncates, so a second call in one test replaces the
// content, and the temporary stream closes at the semicolon, before the next statement reads the
// file.
void Spit(const fs::path& P, const std::string& Bytes) {
    std::ofstream(P, std::ios::binary) << Bytes;
}

class TIniFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The process id and test name keep test processes running side by side out of each
        // other's folders.
        Dir = fs::temp_directory_path() / ("quilto-ini-" + std::to_string(::getpid()) + "-" + name);
        // Process ids are reused, so a folder left by a killed run could otherwise leak files into
        // this one and upset the tests that count directory entries.
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        // Only the name is set; until a test writes the file, Path doesn't exist.
        Path = Dir / "quilto.ini";
    }
    void TearDown() override {
        // Entries can't be deleted from a folder without write permission, so it is given back
        // before the removal.
        fs::permissions(Dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(Dir);
    }
    // Writes the file, sets one key and returns the file's new bytes.
    std::string AfterWrite(const std::string& Before, const char* Section, const char* Key, const char* Value) {
        Spit(Path, Before);
        // The temporary object is destroyed at the semicolon, so the bytes are read back after its
        // lifetime. ReadsAndWritesGoToTheFileEachTime covers an object that stays alive.
        TIniFile(Path.string()).WriteString(Section, Key, Value);
        return Slurp(Path);
    }
    fs::path Dir;
    fs::path Path;
};

struct IntegerCase {
    const char* Text;
    int Expected;
};

} // namespace

// The sign comes before the hex prefix, and the limit depends on it: "-0x80000000" is the smallest
// int, while "0x80000000" is one too large and gives the default rather than wrapping round.
// Leading zeros don't count towards overflow, and one stray character rejects the whole value.
TEST_F(TIniFileTest, ReadsIntegersInDecimalAndHexOrGivesTheDefault) {
    // No valid row expects this number, so a fallback can't pass for a parsed value.
    const int def = -777;
    const IntegerCase cases[] = {
        {"80", 80},
        {"$50", 80},
        {"x50", 80},
        {"X50", 80},
        {"0x50", 80},
        {"0X50", 80},
        {"$1f", 31},
        {"-5", -5},
        {"+5", 5},
        {"-0x10", -16},
        {"-$10", -16},
        {"007", 7},
        {"  7", 7},
        {"7  ", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"0x7FFFFFFF", 2147483647},
        {"-0x80000000", -2147483647 - 1},
        {"0x000000000000FF", 255},
        {"", def},
        {"abc", def},
        {"12abc", def},
        {"1 2", def},
        {"true", def},
        {"0x", def},
        {"$", def},
        {"-", def},
        {"0x-5", def},
        {"- 5", def},
        {"5.0", def},
        {"0xG", def},
        {"2147483648", def},
        {"-2147483649", def},
        {"0x80000000", def},
        {"0xFFFFFFFF", def},
        {"99999999999999999999", def},
    };
    for (const IntegerCase& c : cases) {
        SCOPED_TRACE(std::string("value \"") + c.Text + "\"");
        Spit(Path, std::string("[S]\nk=") + c.Text + "\n");
        EXPECT_EQ(TIniFile(Path.string()).ReadInteger("S", "k", def), c.Expected);
    }
}

// Any nonzero integer is true; text that isn't an integer, even "true", gives the default. For the
// four values that parse, the default passed is the opposite of the expected result, so ignoring
// the value would fail.
TEST_F(TIniFileTest, ReadsBooleansAsIntegers) {
    Spit(Path, "[Option]\nfive=5\nzero=0\nminus=-1\nhex=0x0\nword=true\nyes=yes\nempty=\n");
    TIniFile ini(Path.string());
    EXPECT_TRUE(ini.ReadBool("Option", "five", false));
    EXPECT_FALSE(ini.ReadBool("Option", "zero", true));
    EXPECT_TRUE(ini.ReadBool("Option", "minus", false));
    EXPECT_FALSE(ini.ReadBool("Option", "hex", true));
    EXPECT_FALSE(ini.ReadBool("Option", "word", false));
    EXPECT_TRUE(ini.ReadBool("Option", "word", true));
    EXPECT_FALSE(ini.ReadBool("Option", "yes", false));
    EXPECT_TRUE(ini.ReadBool("Option", "empty", true));
    EXPECT_TRUE(ini.ReadBool("Option", "absent", true));
}

TEST_F(TIniFileTest, MatchesNamesWithoutCaseAndTakesTheFirstOfDuplicates) {
    // The wanted "bRUSH  =  4" sits among decoys: a key before any section, the same key in
    // another section, commented keys, a line without '=' and a later duplicate. Blanks around the
    // section name, key and value are dropped.
    Spit(Path, "Brush=1\n"
               "[Other]\nBrush=2\n"
               "  [ oPTION ]  \n"
               "; Brush=3\n"
               "# Cell=3\n"
               "junk without equals\n"
               "  bRUSH  =  4  \n"
               "brush=5\n"
               "Auto View=1\n"
               "[Option]\nBrush=6\nCell=7\n");
    TIniFile ini(Path.string());
    EXPECT_EQ(ini.ReadString("Option", "Brush", "-"), "4");
    EXPECT_EQ(ini.ReadInteger("OPTION", "brush", 0), 4);
    EXPECT_TRUE(ini.ReadBool("option", "AUTO VIEW", false));
    // Only the first "Option" section counts, so Cell is absent.
    EXPECT_EQ(ini.ReadInteger("Option", "Cell", 8), 8);
    EXPECT_EQ(ini.ReadInteger("Other", "Brush", 0), 2);
    EXPECT_EQ(ini.ReadString("Missing", "Brush", "none"), "none");
}

TEST_F(TIniFileTest, AMissingOrUnreadableFileReadsAsEmpty) {
    EXPECT_EQ(TIniFile(Path.string()).ReadInteger("Option", "Brush", 3), 3);
    // Reading must not create the file.
    EXPECT_FALSE(fs::exists(Path));
    EXPECT_EQ(TIniFile(Dir.string()).ReadInteger("Option", "Brush", 3), 3);
    EXPECT_EQ(TIniFile((Dir / "none" / "q.ini").string()).ReadString("Option", "Brush", "d"), "d");
}

TEST_F(TIniFileTest, ReadsAndWritesGoToTheFileEachTime) {
    Spit(Path, "[Option]\nBrush=4\n");
    TIniFile ini(Path.string());
    EXPECT_EQ(ini.ReadInteger("Option", "Brush", 0), 4);
    Spit(Path, "[Option]\nBrush=5\nCell=9\n");
    EXPECT_EQ(ini.ReadInteger("Option", "Brush", 0), 5);
    // Cell=9 came with the second Spit, behind the object's back, so it survives only if the write
    // starts from the file's current bytes.
    ini.WriteInteger("Option", "Brush", 6);
    EXPECT_EQ(Slurp(Path), "[Option]\nBrush=6\nCell=9\n");
}

// The changed line is rebuilt as name=value: it keeps the file's spelling of the name and its own
// line ending, but loses its blanks. So "\tbrush\t= 3\r\n" set to 12 through "Brush" becomes
// "brush=12\r\n".
TEST_F(TIniFileTest, ReplacingAValueKeepsEveryOtherByte) {
    // GBK for "设置" and UTF-8 for "画笔", CRLF and LF lines, no final newline.
    const std::string gbk = "\xc9\xe8\xd6\xc3";
    const std::string head = "; " + gbk + " settings\r\n\r\n[FormPosition]\r\n  SelfTop =  12 \r\n";
    const std::string middle = "SelfLeft=3\n\n[Option]\n# \xe7\x94\xbb\xe7\xac\x94\n\tbrush\t= 3\r\n";
    const std::string tail = "Cell=8";
    const std::string before = head + middle + tail;

    EXPECT_EQ(AfterWrite(before, "formposition", "SELFLEFT", "-40"),
              head + "SelfLeft=-40\n\n[Option]\n# \xe7\x94\xbb\xe7\xac\x94\n\tbrush\t= 3\r\n" + tail);
    EXPECT_EQ(AfterWrite(before, "FormPosition", "SelfTop", "84"),
              "; " + gbk + " settings\r\n\r\n[FormPosition]\r\nSelfTop=84\r\n" + middle + tail);
    EXPECT_EQ(AfterWrite(before, "Option", "Brush", "12"),
              head + "SelfLeft=3\n\n[Option]\n# \xe7\x94\xbb\xe7\xac\x94\nbrush=12\r\n" + tail);
    EXPECT_EQ(AfterWrite(before, "Option", "Cell", "32"), head + middle + "Cell=32");
}

// Comments and blank lines after the last key stay below the new one; a section without keys takes
// it right under its header. The new line follows the file's line ending, and a file without a
// final newline still has none afterwards.
TEST_F(TIniFileTest, AddsAMissingKeyAfterTheLastKeyOfItsSection) {
    EXPECT_EQ(AfterWrite("[A]\nx=1\n; note\n\n[B]\ny=2\n", "a", "Brush", "3"),
              "[A]\nx=1\nBrush=3\n; note\n\n[B]\ny=2\n");
    EXPECT_EQ(AfterWrite("[A]\n\n[B]\n", "A", "Brush", "3"), "[A]\nBrush=3\n\n[B]\n");
    EXPECT_EQ(AfterWrite("[A]\r\nx=1\r\n[B]\r\n", "A", "Brush", "3"), "[A]\r\nx=1\r\nBrush=3\r\n[B]\r\n");
    EXPECT_EQ(AfterWrite("[A]\nx=1", "A", "Brush", "3"), "[A]\nx=1\nBrush=3");
    EXPECT_EQ(AfterWrite("[A]", "A", "Brush", "3"), "[A]\nBrush=3");
    // The key goes into the first of two sections of that name.
    EXPECT_EQ(AfterWrite("[A]\nx=1\n[A]\ny=2\n", "A", "y", "3"), "[A]\nx=1\ny=3\n[A]\ny=2\n");
}

TEST_F(TIniFileTest, AddsAMissingSectionAtTheEndOfTheFile) {
    EXPECT_EQ(AfterWrite("; only a comment\n", "Option", "Cell", "8"), "; only a comment\n[Option]\nCell=8\n");
    // Trailing blank lines stay above the new header, and both added lines take CRLF from the
    // file.
    EXPECT_EQ(AfterWrite("[A]\r\nx=1\r\n\r\n", "Option", "Cell", "8"), "[A]\r\nx=1\r\n\r\n[Option]\r\nCell=8\r\n");
    EXPECT_EQ(AfterWrite("[A]\nx=1", "Option", "Cell", "8"), "[A]\nx=1\n[Option]\nCell=8");
    EXPECT_EQ(AfterWrite("", "Option", "Cell", "8"), "[Option]\nCell=8\n");
}

TEST_F(TIniFileTest, WritesIntegersAndBooleansAsText) {
    TIniFile ini(Path.string());
    // The file doesn't exist yet, so this first write creates it along with the section. The
    // smallest int is spelled as a subtraction because 2147483648 doesn't fit an int.
    ini.WriteInteger("S", "min", -2147483647 - 1);
    ini.WriteInteger("S", "neg", -5);
    ini.WriteBool("S", "on", true);
    ini.WriteBool("S", "off", false);
    EXPECT_EQ(Slurp(Path), "[S]\nmin=-2147483648\nneg=-5\non=1\noff=0\n");
    EXPECT_EQ(ini.ReadInteger("S", "min", 0), -2147483647 - 1);
}

TEST_F(TIniFileTest, AFailedWriteRaisesAndChangesNothing) {
    fs::path missing = Dir / "no such folder" / "quilto.ini";
    EXPECT_THROW(TIniFile(missing.string()).WriteInteger("Option", "Brush", 3), FileError);
    EXPECT_FALSE(fs::exists(missing.parent_path()));

    fs::path folder = Dir / "folder.ini";
    fs::create_directory(folder);
    Spit(folder / "inside", "x");
    EXPECT_THROW(TIniFile(folder.string()).WriteInteger("Option", "Brush", 3), FileError);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(Slurp(folder / "inside"), "x");
    // The one entry is folder.ini; a temporary file left by the failed write would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 1);
}

TEST_F(TIniFileTest, AReadOnlyFileIsLeftAsItWas) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    const std::string before = "[Option]\r\nBrush=4\r\n";
    Spit(Path, before);
    fs::permissions(Path, fs::perms::owner_read);
    // The folder is still writable here, so a new file could be renamed over this one; the write
    // must respect the file's own permission instead.
    EXPECT_THROW(TIniFile(Path.string()).WriteInteger("Option", "Brush", 5), FileError);
    EXPECT_EQ(Slurp(Path), before);

    // Read and execute let the folder be listed and entered, but no file in it created, renamed or
    // removed.
    fs::permissions(Dir, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(TIniFile(Path.string()).WriteInteger("Option", "Brush", 5), FileError);
    EXPECT_EQ(Slurp(Path), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 1);
}

// A portable copy's settings file that its user may write, in a folder they
// may not: written in place, every other byte kept.
TEST_F(TIniFileTest, AWritableFileInAReadOnlyFolderIsWrittenInPlace) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    Spit(Path, "[Option]\r\nBrush=4\r\n; mine\r\n");
    // No temporary file can be made beside the target now, so the write succeeds only by changing
    // the existing file.
    fs::permissions(Dir, fs::perms::owner_read | fs::perms::owner_exec);
    TIniFile(Path.string()).WriteInteger("Option", "Brush", 5);
    EXPECT_EQ(Slurp(Path), "[Option]\r\nBrush=5\r\n; mine\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 1);
}

TEST_F(TIniFileTest, WritesGoThroughLinksAndRefuseWhatCannotBeWritten) {
    awkward::CheckAwkwardTargets(Dir, "[S]\nK=0\n", "[S]\nK=1\n",
                                 [](const std::string& File) { TIniFile(File).WriteString("S", "K", "1"); });
}

TEST_F(TIniFileTest, AFifoOrADeviceIsNeverReadAndReadsAsEmpty) {
    // Opening a FIFO for reading normally waits for a writer, and /dev/zero never ends, so a
    // careless read would hang rather than fail.
    HangGuard guard;
    for (const std::string& file :
         {awkward::MakeFifo(Dir / "fifo.ini"), awkward::MakeLink(Dir / "zero.ini", "/dev/zero")}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(TIniFile(file).ReadInteger("Option", "Brush", 3), 3);
    }
    EXPECT_TRUE(fs::is_fifo(Dir / "fifo.ini"));
}

// Only the last dot after the last slash starts the extension: the dot in "/a.b/quilto" belongs to
// a folder, so ".ini" is appended, while "q.tar.gz" loses just ".gz".
TEST(IniFileName, ReplacesOrAppendsTheExtensionOfTheFileName) {
    EXPECT_EQ(IniFileName("/usr/bin/quilto"), "/usr/bin/quilto.ini");
    EXPECT_EQ(IniFileName("/a.b/quilto"), "/a.b/quilto.ini");
    EXPECT_EQ(IniFileName("/x/q.exe"), "/x/q.ini");
    EXPECT_EQ(IniFileName("/x/q.tar.gz"), "/x/q.tar.ini");
    EXPECT_EQ(IniFileName("/opt/图片/quilto.bin"), "/opt/图片/quilto.ini");
}
