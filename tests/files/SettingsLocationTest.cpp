#include "files/SettingsLocation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class SettingsLocationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir = fs::temp_directory_path() / ("quilto-location-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(dir);
        fs::create_directories(dir / "bin");
        config = (dir / "config").string();
    }
    void TearDown() override {
        fs::permissions(dir / "bin", fs::perms::owner_all);
        fs::remove_all(dir);
    }
    std::string Bin(const std::string& name) const { return (dir / "bin" / name).string(); }
    std::string InConfig() const { return config + "/org.example.Tool/quilto.ini"; }

    fs::path dir;
    std::string config;
};

} // namespace

TEST(ConfigHome, IsAnAbsoluteXdgConfigHomeOrTheHomesConfigFolder) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/cfg", "/home/u", "/cfg"},
        {nullptr, "/home/u", "/home/u/.config"},
        {"", "/home/u", "/home/u/.config"},
        {"relative/cfg", "/home/u", "/home/u/.config"},
        {nullptr, nullptr, ""},
        {"", "not/absolute", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " | " + (c.home ? c.home : "(unset)"));
        EXPECT_EQ(ConfigHome(c.xdg, c.home), c.expected);
    }
}

TEST_F(SettingsLocationTest, BesideTheExecutableWhenItsFolderCanBeWritten) {
    EXPECT_EQ(SettingsFileName(Bin("quilto"), config, "org.example.Tool"), Bin("quilto.ini"));
    std::ofstream(Bin("quilto.ini")) << "[Option]\n";
    EXPECT_EQ(SettingsFileName(Bin("quilto"), config, "org.example.Tool"), Bin("quilto.ini"));
}

TEST_F(SettingsLocationTest, BesideTheExecutableWithoutAConfigurationHome) {
    EXPECT_EQ(SettingsFileName((dir / "missing" / "quilto").string(), "", "org.example.Tool"),
              (dir / "missing" / "quilto.ini").string());
}

TEST_F(SettingsLocationTest, InTheConfigurationHomeWhenTheExecutablesFolderIsMissing) {
    EXPECT_EQ(SettingsFileName((dir / "missing" / "quilto").string(), config, "org.example.Tool"), InConfig());
}

// A portable copy in a read-only folder keeps the file it came with, even a
// link or a file it cannot write; without one the file goes to the
// configuration home.
TEST_F(SettingsLocationTest, ReadOnlyFolderCannotBeWrittenSoOnlyAFileThereStays) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    struct Case {
        const char* standing; // what stands beside the executable
        bool beside;
    };
    const Case cases[] = {{"", false}, {"file", true}, {"link", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.standing);
        fs::permissions(dir / "bin", fs::perms::owner_all);
        fs::remove(Bin("quilto.ini"));
        if (std::string(c.standing) == "file")
            std::ofstream(Bin("quilto.ini")) << "[Option]\n";
        if (std::string(c.standing) == "link")
            fs::create_symlink(dir / "elsewhere.ini", Bin("quilto.ini"));
        fs::permissions(dir / "bin", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(SettingsFileName(Bin("quilto"), config, "org.example.Tool"),
                  c.beside ? Bin("quilto.ini") : InConfig());
    }
}

TEST_F(SettingsLocationTest, CreateParentFoldersMakesEachMissingFolderPrivate) {
    const std::string file = config + "/a/b/quilto.ini";
    CreateParentFolders(file);
    for (const fs::path& folder : {fs::path(config), fs::path(config) / "a", fs::path(config) / "a" / "b"}) {
        SCOPED_TRACE(folder.string());
        ASSERT_TRUE(fs::is_directory(folder));
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    }
    EXPECT_FALSE(fs::exists(file));
    CreateParentFolders(file); // folders that exist are left as they are
    EXPECT_TRUE(fs::is_directory(fs::path(config) / "a" / "b"));
}
