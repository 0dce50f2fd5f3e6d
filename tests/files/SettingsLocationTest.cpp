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

// What stands at the install mark decides; a link counts by what it points
// to, and the mark is found from the executable's folder.
TEST_F(SettingsLocationTest, InstalledWhenARegularFileStandsAtTheMark) {
    struct Case {
        const char* standing; // at dir/share/tool/installed
        bool installed;
    };
    const Case cases[] = {
        {"", false}, {"file", true}, {"folder", false}, {"link to a file", true}, {"dangling link", false},
    };
    const fs::path mark = dir / "share" / "tool" / "installed";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.standing);
        fs::remove_all(dir / "share");
        fs::create_directories(mark.parent_path());
        const std::string standing = c.standing;
        if (standing == "file")
            std::ofstream(mark) << "installed\n";
        if (standing == "folder")
            fs::create_directory(mark);
        if (standing == "link to a file") {
            std::ofstream(dir / "elsewhere") << "installed\n";
            fs::create_symlink(dir / "elsewhere", mark);
        }
        if (standing == "dangling link")
            fs::create_symlink(dir / "nowhere", mark);
        EXPECT_EQ(IsInstalled(Bin("quilto"), "../share/tool/installed"), c.installed);
        EXPECT_FALSE(IsInstalled(Bin("quilto"), "../share/tool/other"));
    }
}

// Read and Write for each way a program can stand: beside it (bin/quilto.ini)
// or in the configuration home. Only an installed program looks at the
// configuration home, and it never writes beside itself, even where it can,
// as root can in /usr/bin.
TEST_F(SettingsLocationTest, BesideUnlessInstalledAndThenOnlyTheUsersFileIsWritten) {
    enum Where { Beside, Own, Nowhere };
    struct Case {
        const char* what;
        bool installed;
        bool configHome;
        bool besideStands, ownStands;
        Where read, write;
    };
    const Case cases[] = {
        {"not installed, first run", false, true, false, false, Beside, Beside},
        {"not installed, a file beside", false, true, true, false, Beside, Beside},
        {"not installed, a file in the home", false, true, false, true, Beside, Beside},
        {"not installed, no home", false, false, true, false, Beside, Beside},
        {"installed, first run", true, true, false, false, Beside, Own},
        {"installed, an earlier file beside", true, true, true, false, Beside, Own},
        {"installed, the user's file", true, true, false, true, Own, Own},
        {"installed, both", true, true, true, true, Own, Own},
        {"installed, no home", true, false, true, false, Beside, Nowhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(config);
        fs::remove(Bin("quilto.ini"));
        if (c.besideStands)
            std::ofstream(Bin("quilto.ini")) << "[Option]\n";
        if (c.ownStands) {
            fs::create_directories(fs::path(InConfig()).parent_path());
            std::ofstream(InConfig()) << "[Option]\n";
        }
        auto path = [&](Where where) { return where == Beside ? Bin("quilto.ini") : where == Own ? InConfig() : ""; };
        const SettingsFiles files =
            LocateSettings(Bin("quilto"), c.installed, c.configHome ? config : "", "org.example.Tool");
        EXPECT_EQ(files.Read, path(c.read));
        EXPECT_EQ(files.Write, path(c.write));
    }
}

// The user's file is there when anything stands under its name, a link too.
TEST_F(SettingsLocationTest, ALinkInTheUsersPlaceIsTheUsersFile) {
    std::ofstream(Bin("quilto.ini")) << "[Option]\n";
    fs::create_directories(fs::path(InConfig()).parent_path());
    fs::create_symlink(dir / "nowhere.ini", InConfig());
    const SettingsFiles files = LocateSettings(Bin("quilto"), true, config, "org.example.Tool");
    EXPECT_EQ(files.Read, InConfig());
    EXPECT_EQ(files.Write, InConfig());
}

// A folder that is missing or cannot be written changes nothing: a copy in
// a read-only folder keeps its settings beside itself (the close then
// fails silently), an installed program its own in the configuration home.
TEST_F(SettingsLocationTest, ReadOnlyOrMissingFolderChangesNothing) {
    const std::string missing = (dir / "missing" / "quilto").string();
    EXPECT_EQ(LocateSettings(missing, false, config, "org.example.Tool").Write,
              (dir / "missing" / "quilto.ini").string());
    EXPECT_EQ(LocateSettings(missing, true, config, "org.example.Tool").Write, InConfig());

    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    struct Case {
        const char* standing; // what stands beside the executable
        bool installed;
    };
    const Case cases[] = {{"", false}, {"file", false}, {"link", false}, {"", true}, {"file", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.standing) + (c.installed ? " installed" : " not installed"));
        fs::permissions(dir / "bin", fs::perms::owner_all);
        fs::remove(Bin("quilto.ini"));
        if (std::string(c.standing) == "file")
            std::ofstream(Bin("quilto.ini")) << "[Option]\n";
        if (std::string(c.standing) == "link")
            fs::create_symlink(dir / "elsewhere.ini", Bin("quilto.ini"));
        fs::permissions(dir / "bin", fs::perms::owner_read | fs::perms::owner_exec);
        const SettingsFiles files = LocateSettings(Bin("quilto"), c.installed, config, "org.example.Tool");
        EXPECT_EQ(files.Read, Bin("quilto.ini"));
        EXPECT_EQ(files.Write, c.installed ? InConfig() : Bin("quilto.ini"));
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
