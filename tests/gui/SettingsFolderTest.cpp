#include "tests/gui/GuiFixture.h"

#include "mainwindow/shell/ApplicationId.h"

#include <QCheckBox>

#include <cstdlib>
#include <fstream>

// A program whose folder cannot be written keeps its settings in the user's
// configuration home, with the same keys and lines as beside the executable.
class SettingsFolderTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        const char* old = std::getenv("XDG_CONFIG_HOME");
        oldConfigHome = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
        // No folder of that name exists, so none can be written.
        App().SetExeName(Path("missing/quilto"));
    }
    void TearDown() override {
        if (oldConfigHome)
            ::setenv("XDG_CONFIG_HOME", oldConfigHome->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        GuiTest::TearDown();
    }
    std::string Ini() const { return Path("config/" + std::string(ApplicationId) + "/quilto.ini"); }

    std::optional<std::string> oldConfigHome;
};

TEST_F(SettingsFolderTest, TheFirstCloseCreatesTheFileAndItsFolderAndTheNextStartReadsIt) {
    TForm1& f = Start();
    f.UpDown1->SetPosition(5);
    f.close();
    EXPECT_EQ(Slurp(Ini()),
              "[FormPosition]\nSelfTop=84\nSelfLeft=204\nSelfWidth=800\nSelfHeight=600\n"
              "[Option]\nAuto View=0\nBrush=5\nCell=8\nJpeg CompressionQuality=80\nShow Cells=1\nFill=0\n");
    EXPECT_FALSE(std::filesystem::exists(Path("missing")));

    std::ofstream(Ini(), std::ios::app) << "[Other]\nKept=yes\n";
    TForm1& again = Start();
    EXPECT_EQ(again.UpDown1->Position(), 5);
    again.CheckBox1->setChecked(true);
    again.close();
    EXPECT_EQ(Slurp(Ini()), "[FormPosition]\nSelfTop=84\nSelfLeft=204\nSelfWidth=800\nSelfHeight=600\n"
                            "[Option]\nAuto View=1\nBrush=5\nCell=8\nJpeg CompressionQuality=80\nShow Cells=1\nFill=0\n"
                            "[Other]\nKept=yes\n");
    EXPECT_TRUE(messages.empty());
}
