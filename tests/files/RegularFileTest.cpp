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
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

} // namespace

TEST_F(RegularFileTest, ReadsRegularFilesWholeOrInPartAndNothingElse) {
    const std::string text = "0123456789";
    struct Case {
        std::string path;
        std::size_t maxBytes;
        int reason;
        std::string bytes;
    };
    const std::string plain = awkward::MakeFile(dir / "plain", text);
    const std::vector<Case> cases = {
        {plain, static_cast<std::size_t>(-1), 0, text},
        {plain, 4, 0, "0123"},
        {awkward::MakeLink(dir / "link", "plain"), 100, 0, text},
        {awkward::MakeFile(dir / "empty", ""), 100, 0, ""},
        {awkward::MakeFifo(dir / "fifo"), 100, NotRegularFile, ""},
        {awkward::MakeLink(dir / "zero", "/dev/zero"), static_cast<std::size_t>(-1), NotRegularFile, ""},
        {awkward::MakeFolder(dir / "folder"), 100, EISDIR, ""},
        {(dir / "missing").string(), 100, ENOENT, ""},
        {(dir / "plain" / "below").string(), 100, ENOTDIR, ""},
    };
    HangGuard guard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<std::uint8_t> bytes{'x'};
        EXPECT_EQ(ReadRegularFile(c.path, bytes, c.maxBytes), c.reason);
        if (c.reason == 0) {
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes);
        }
    }
    EXPECT_EQ(CannotOpenMessage(dir / "fifo", NotRegularFile),
              "Cannot open file \"" + (dir / "fifo").string() + "\". Not a regular file");
}

TEST_F(RegularFileTest, AFileWithoutReadAccessCannotBeRead) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    const std::string locked = awkward::MakeFile(dir / "locked", "secret", fs::perms::owner_write);
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(ReadRegularFile(locked, bytes), EACCES);
    EXPECT_EQ(CannotOpenMessage(locked, EACCES), "Cannot open file \"" + locked + "\". Permission denied");
}
