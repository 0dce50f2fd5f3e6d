/*
 * Checks which settings file a program reads and which it writes, given its executable's path,
 * whether it is installed and the user's configuration folder. The fixture gives each test a
 * scratch folder whose bin stands for the executable's folder; the executable itself is never
 * made, as the path alone is passed on. Tests put files, links or folders at the places that
 * matter and compare the answers with expected paths. The last test covers making the folders that
 * a settings file needs.
 */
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
        // Process id and test name together keep tests that run at the same time in separate
        // processes out of each other's folders.
        Dir = fs::temp_directory_path() / ("quilto-location-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(Dir);
        fs::create_directories(Dir / "bin");
        // Only a path at this point: the folder is not created, so each test starts without a
        // configuration home.
        Config = (Dir / "config").string();
    }
    void TearDown() override {
        // A test may have taken write access from bin, and without it remove_all could not delete
        // the entries inside.
        fs::permissions(Dir / "bin", fs::perms::owner_all);
        fs::remove_all(Dir);
    }
    std::string Bin(const std::string& Name) const { return (Dir / "bin" / Name).string(); }
    std::string InConfig() const { return Config + "/org.example.Tool/quilto.ini"; }

    fs::path Dir;
    std::string Config;
};

} // namespace

TEST(ConfigHome, IsAnAbsoluteXdgConfigHomeOrTheHomesConfigFolder) {
    struct Case {
        const char* Xdg;
        const char* Home;
        const char* Expected;
    };
    // An empty or relative Xdg value counts as unset and falls back to Home plus "/.config". Home
    // must be absolute too, so "not/absolute" gives an empty string.
    const Case cases[] = {
        {"/cfg", "/home/u", "/cfg"},
        {nullptr, "/home/u", "/home/u/.config"},
        {"", "/home/u", "/home/u/.config"},
        {"relative/cfg", "/home/u", "/home/u/.config"},
        {nullptr, nullptr, ""},
        {"", "not/absolute", ""},
    };
    for (const Case& c : cases) {
        // A std::string cannot be built from a null pointer, so unset values are replaced by a
        // text for the trace.
        SCOPED_TRACE(std::string(c.Xdg ? c.Xdg : "(unset)") + " | " + (c.Home ? c.Home : "(unset)"));
        EXPECT_EQ(ConfigHome(c.Xdg, c.Home), c.Expected);
    }
}

// What stands at the install mark decides; a link counts by what it points
// to, and the mark is found from the executable's folder.
TEST_F(SettingsLocationTest, InstalledWhenARegularFileStandsAtTheMark) {
    struct Case {
        const char* Standing; // at dir/share/tool/installed
        bool Installed;
    };
    const Case cases[] = {
        {"", false}, {"file", true}, {"folder", false}, {"link to a file", true}, {"dangling link", false},
    };
    // The same place that "../share/tool/installed" leads to from the executable's folder, Dir /
    // "bin".
    const fs::path mark = Dir / "share" / "tool" / "installed";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Standing);
        // Clears the mark left by the previous case, since creating a folder or link over an
        // existing entry would throw.
        fs::remove_all(Dir / "share");
        fs::create_directories(mark.parent_path());
        const std::string standing = c.Standing;
        if (standing == "file")
            std::ofstream(mark) << "installed\n";
        if (standing == "folder")
            fs::create_directory(mark);
        if (standing == "link to a file") {
            std::ofstream(Dir / "elsewhere") << "installed\n";
            fs::create_symlink(Dir / "elsewhere", mark);
        }
        if (standing == "dangling link")
            fs::create_symlink(Dir / "nowhere", mark);
        EXPECT_EQ(IsInstalled(Bin("quilto"), "../share/tool/installed"), c.Installed);
        // The folder of the mark exists here, so this shows that the named entry itself is needed.
        EXPECT_FALSE(IsInstalled(Bin("quilto"), "../share/tool/other"));
    }
}

// Read and Write for each way a program can stand: beside it (bin/quilto.ini)
// or in the configuration home. Only an installed program looks at the
// configuration home, and it never writes beside itself, even where it can,
// as root can in /usr/bin.
TEST_F(SettingsLocationTest, BesideUnlessInstalledAndThenOnlyTheUsersFileIsWritten) {
    // Beside is bin/quilto.ini, Own the file under the configuration home, and Nowhere an empty
    // path.
    enum Where { Beside, Own, Nowhere };
    struct Case {
        const char* What;
        bool Installed;
        bool ConfigHome;
        bool BesideStands, OwnStands;
        Where Read, Write;
    };
    // For an installed program with only an earlier file beside it, reading starts from that file
    // while writing goes to the user's own. Once the own file stands, as in the "both" case, it is
    // used for reading too, and the one beside is ignored.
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
        SCOPED_TRACE(c.What);
        // Both places are emptied first, so that a case sees only the files its own flags ask for.
        fs::remove_all(Config);
        fs::remove(Bin("quilto.ini"));
        if (c.BesideStands)
            std::ofstream(Bin("quilto.ini")) << "[Option]\n";
        if (c.OwnStands) {
            fs::create_directories(fs::path(InConfig()).parent_path());
            std::ofstream(InConfig()) << "[Option]\n";
        }
        auto path = [&](Where Where) { return Where == Beside ? Bin("quilto.ini") : Where == Own ? InConfig() : ""; };
        const SettingsFiles files =
            LocateSettings(Bin("quilto"), c.Installed, c.ConfigHome ? Config : "", "org.example.Tool");
        EXPECT_EQ(files.Read, path(c.Read));
        EXPECT_EQ(files.Write, path(c.Write));
    }
}

// The user's file is there when anything stands under its name, a link too.
TEST_F(SettingsLocationTest, ALinkInTheUsersPlaceIsTheUsersFile) {
    std::ofstream(Bin("quilto.ini")) << "[Option]\n";
    fs::create_directories(fs::path(InConfig()).parent_path());
    // The link's target is never made, so a check that follows links would find nothing and Read
    // would fall back to the file in bin.
    fs::create_symlink(Dir / "nowhere.ini", InConfig());
    const SettingsFiles files = LocateSettings(Bin("quilto"), true, Config, "org.example.Tool");
    EXPECT_EQ(files.Read, InConfig());
    EXPECT_EQ(files.Write, InConfig());
}

// A folder that is missing or cannot be written changes nothing: a copy in
// a read-only folder keeps its settings beside itself (the close then
// fails silently), an installed program its own in the configuration home.
TEST_F(SettingsLocationTest, ReadOnlyOrMissingFolderChangesNothing) {
    // Neither this folder nor the executable exists, so the answers have to come from the path's
    // text. These two checks hold for root as well and therefore stand before the skip.
    const std::string missing = (Dir / "missing" / "quilto").string();
    EXPECT_EQ(LocateSettings(missing, false, Config, "org.example.Tool").Write,
              (Dir / "missing" / "quilto.ini").string());
    EXPECT_EQ(LocateSettings(missing, true, Config, "org.example.Tool").Write, InConfig());

    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    struct Case {
        const char* Standing; // what stands beside the executable
        bool Installed;
    };
    const Case cases[] = {{"", false}, {"file", false}, {"link", false}, {"", true}, {"file", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Standing) + (c.Installed ? " installed" : " not installed"));
        // The previous case left bin without write access, which has to come back before entries
        // can be removed or added.
        fs::permissions(Dir / "bin", fs::perms::owner_all);
        fs::remove(Bin("quilto.ini"));
        if (std::string(c.Standing) == "file")
            std::ofstream(Bin("quilto.ini")) << "[Option]\n";
        if (std::string(c.Standing) == "link")
            fs::create_symlink(Dir / "elsewhere.ini", Bin("quilto.ini"));
        // Read and execute still let entries be listed and looked up, but none can be created in
        // bin.
        fs::permissions(Dir / "bin", fs::perms::owner_read | fs::perms::owner_exec);
        const SettingsFiles files = LocateSettings(Bin("quilto"), c.Installed, Config, "org.example.Tool");
        // Config is never created in this test, so even an installed program reads beside itself,
        // whether or not a file stands there.
        EXPECT_EQ(files.Read, Bin("quilto.ini"));
        EXPECT_EQ(files.Write, c.Installed ? InConfig() : Bin("quilto.ini"));
    }
}

TEST_F(SettingsLocationTest, CreateParentFoldersMakesEachMissingFolderPrivate) {
    const std::string file = Config + "/a/b/quilto.ini";
    CreateParentFolders(file);
    // Every level is checked, not just the innermost: with a common umask of 022, a plain mkdir
    // with 0777 would give 0755 and fail the comparison with 0700.
    for (const fs::path& folder : {fs::path(Config), fs::path(Config) / "a", fs::path(Config) / "a" / "b"}) {
        SCOPED_TRACE(folder.string());
        ASSERT_TRUE(fs::is_directory(folder));
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    }
    // The last part of the path is taken as a file name, and nothing is created for it.
    EXPECT_FALSE(fs::exists(file));
    CreateParentFolders(file); // folders that exist are left as they are
    EXPECT_TRUE(fs::is_directory(fs::path(Config) / "a" / "b"));
}
