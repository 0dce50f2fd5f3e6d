#include "tests/gui/GuiFixture.h"

#include "mainwindow/shell/ApplicationId.h"

#include <QCheckBox>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>

// An installed program, laid out as the install step leaves it (prefix/bin
// with the install mark under prefix/share), keeps its settings in the
// user's configuration home with the same keys and lines as beside the
// executable. Its own folder can be written, as /usr/bin can by root: it
// still writes nothing there.
class SettingsFolderTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        for (const char* name : {"XDG_CONFIG_HOME", "HOME"})
            if (const char* old = std::getenv(name))
                OldEnvironment[name] = old;
        ::setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
        std::filesystem::create_directories(Path("prefix/bin"));
        const std::filesystem::path mark = Path("prefix/bin/" + std::string(InstallMarker));
        std::filesystem::create_directories(mark.parent_path());
        std::ofstream(mark) << "installed\n";
        App().SetExeName(Path("prefix/bin/quilto"));
    }
    void TearDown() override {
        for (const char* name : {"XDG_CONFIG_HOME", "HOME"}) {
            if (OldEnvironment.contains(name))
                ::setenv(name, OldEnvironment[name].c_str(), 1);
            else
                ::unsetenv(name);
        }
        GuiTest::TearDown();
    }
    std::string Ini() const { return Path("config/" + std::string(ApplicationId) + "/quilto.ini"); }
    std::string Beside() const { return Path("prefix/bin/quilto.ini"); }

    std::map<std::string, std::string> OldEnvironment;
};

TEST_F(SettingsFolderTest, TheFirstCloseCreatesTheFileAndItsFolderAndTheNextStartReadsIt) {
    TForm1& f = Start();
    f.UpDown1->SetPosition(5);
    f.close();
    EXPECT_EQ(Slurp(Ini()), "[FormPosition]\nSelfTop=84\nSelfLeft=204\nSelfWidth=800\nSelfHeight=600\n"
                            "[Option]\nAuto View=0\nBrush=5\nCell=8\nJpeg CompressionQuality=80\nShow Cells=1\nFill=0\n"
                            "Find=email,phone,card,iban,url\n");
    EXPECT_FALSE(std::filesystem::exists(Beside()));

    std::ofstream(Ini(), std::ios::app) << "[Other]\nKept=yes\n";
    TForm1& again = Start();
    EXPECT_EQ(again.UpDown1->Position(), 5);
    again.CheckBox1->setChecked(true);
    again.close();
    EXPECT_EQ(Slurp(Ini()), "[FormPosition]\nSelfTop=84\nSelfLeft=204\nSelfWidth=800\nSelfHeight=600\n"
                            "[Option]\nAuto View=1\nBrush=5\nCell=8\nJpeg CompressionQuality=80\nShow Cells=1\nFill=0\n"
                            "Find=email,phone,card,iban,url\n[Other]\nKept=yes\n");
    EXPECT_FALSE(std::filesystem::exists(Beside()));
    EXPECT_TRUE(Messages.empty());
}

// The file an earlier version left beside the program is read until the
// user's own exists, and is never written.
TEST_F(SettingsFolderTest, AFileBesideIsReadOnlyWhileTheUsersFileIsMissing) {
    const std::string earlier = "[Option]\nBrush=7\nCell=12\n";
    std::ofstream(Beside()) << earlier;
    TForm1& f = Start();
    EXPECT_EQ(f.UpDown1->Position(), 7);
    EXPECT_EQ(f.UpDown2->Position(), 12);
    f.close();
    EXPECT_EQ(Slurp(Beside()), earlier);
    EXPECT_NE(Slurp(Ini()).find("\nBrush=7\nCell=12\n"), std::string::npos) << Slurp(Ini());

    std::ofstream(Beside()) << "[Option]\nBrush=2\n";
    EXPECT_EQ(Start().UpDown1->Position(), 7);
    EXPECT_TRUE(Messages.empty());
}

// With neither $XDG_CONFIG_HOME nor $HOME there is no configuration home:
// the file beside is read and nothing is written anywhere.
TEST_F(SettingsFolderTest, WithoutAConfigurationHomeTheCloseWritesNothing) {
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("HOME");
    const std::string earlier = "[Option]\nBrush=6\n";
    std::ofstream(Beside()) << earlier;
    TForm1& f = Start();
    EXPECT_EQ(f.UpDown1->Position(), 6);
    f.UpDown1->SetPosition(9);
    f.close();
    EXPECT_EQ(Slurp(Beside()), earlier);
    EXPECT_FALSE(std::filesystem::exists(Path("config")));
    EXPECT_TRUE(Messages.empty());
}
