/*
 * Runs ReadRegularFile on real entries in a scratch folder and compares the reason it returns, 0
 * for success, and the bytes it delivers. The fixture makes a fresh folder for each test and
 * removes it afterwards. The text that CannotOpenMessage builds from a reason is checked
 * alongside.
 */
#include "files/RegularFile.h"

#include "tests/files/AwkwardFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

class RegularFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quilto-regular-XXXXXX").string();
        // mkdtemp overwrites the six X's in the buffer, so pattern holds the real folder name only
        // after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
    }
    void TearDown() override { fs::remove_all(Dir); }
    fs::path Dir;
};

} // namespace

TEST_F(RegularFileTest, ReadsRegularFilesWholeOrInPartAndNothingElse) {
    const std::string text = "0123456789";
    struct Case {
        std::string Path;
        std::size_t MaxBytes;
        int Reason;
        std::string Bytes;
    };
    const std::string plain = awkward::MakeFile(Dir / "plain", text);
    // The cast of -1 is the largest size_t, in effect no limit, while a limit of 4 cuts the ten
    // digits to "0123".
    const std::vector<Case> cases = {
        {plain, static_cast<std::size_t>(-1), 0, text},
        {plain, 4, 0, "0123"},
        {awkward::MakeLink(Dir / "link", "plain"), 100, 0, text},
        {awkward::MakeFile(Dir / "empty", ""), 100, 0, ""},
        {awkward::MakeFifo(Dir / "fifo"), 100, NotRegularFile, ""},
        {awkward::MakeLink(Dir / "zero", "/dev/zero"), static_cast<std::size_t>(-1), NotRegularFile, ""},
        {awkward::MakeFolder(Dir / "folder"), 100, EISDIR, ""},
        {(Dir / "missing").string(), 100, ENOENT, ""},
        {(Dir / "plain" / "below").string(), 100, ENOTDIR, ""},
    };
    HangGuard guard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        // Starts with a stale byte, so the empty file passes only if the read clears the vector.
        std::vector<std::uint8_t> bytes{'x'};
        EXPECT_EQ(ReadRegularFile(c.Path, bytes, c.MaxBytes), c.Reason);
        if (c.Reason == 0) {
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.Bytes);
        }
    }
    EXPECT_EQ(CannotOpenMessage(Dir / "fifo", NotRegularFile),
              "Cannot open file \"" + (Dir / "fifo").string() + "\". Not a regular file");
}

TEST_F(RegularFileTest, AFileWithoutReadAccessCannotBeRead) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    const std::string locked = awkward::MakeFile(Dir / "locked", "secret", fs::perms::owner_write);
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(ReadRegularFile(locked, bytes), EACCES);
    EXPECT_EQ(CannotOpenMessage(locked, EACCES), "Cannot open file \"" + locked + "\". Permission denied");
}
