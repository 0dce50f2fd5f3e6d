/*
 * Checks how the main window takes its settings from quilto.ini at the start and puts them back at
 * the close. A test writes the file, or leaves it out, before Start(), which gives a window
 * holding the values read. It then looks at the controls or changes them, and compares the file
 * after close() byte by byte or by a piece of its text. The order matters: text written after
 * Start() would not be what that window began with. Failures that the user would be told about
 * land in Messages, which several tests expect to stay empty.
 */
#include "tests/gui/GuiFixture.h"

#include "files/TIniFile.h"
#include "mainwindow/shell/SettingsTable.h"

#include <QCheckBox>

#include <csignal>
#include <cstring>
#include <filesystem>

#include <fstream>

class SettingsTest : public GuiTest {
  protected:
    std::string Ini() const { return Path("quilto.ini"); }
    // Binary mode keeps "\r\n" and "\n" exactly as the test gives them. The stream is a temporary,
    // so the file is flushed and closed when the statement ends, before a following Start() reads
    // it.
    void WriteIni(const std::string& Text) { std::ofstream(Ini(), std::ios::binary) << Text; }
};

TEST_F(SettingsTest, TheFirstRunUsesTheDefaultsAndTheCloseWritesTheElevenKeys) {
    TForm1& f = Start();
    // QRect takes left, top, width, height, while the file lists the top first: 204 here is
    // SelfLeft and 84 is SelfTop.
    EXPECT_EQ(f.frameGeometry(), QRect(204, 84, 800, 600));
    EXPECT_TRUE(TForm1Probe::CentreAtFirstShow(f));
    EXPECT_EQ(f.UpDown1->Position(), 3);
    EXPECT_EQ(f.UpDown2->Position(), 8);
    EXPECT_FALSE(f.CheckBox1->isChecked());
    EXPECT_EQ(TForm1Probe::JpegQuality(f), 80);
    EXPECT_TRUE(f.Image1->ShowsCells());
    f.close();
    // The whole text is compared, so the order of sections and keys and the "\n" line ends of a
    // new file are fixed too.
    EXPECT_EQ(Slurp(Ini()), "[FormPosition]\nSelfTop=84\nSelfLeft=204\nSelfWidth=800\nSelfHeight=600\n"
                            "[Option]\nAuto View=0\nBrush=3\nCell=8\nJpeg CompressionQuality=80\nShow Cells=1\nFill=0\n"
                            "Find=email,phone,card,iban,url\n");
    EXPECT_TRUE(Messages.empty());
}

TEST_F(SettingsTest, TheSettingsTableWrittenToANewFileGivesTheKnownLayout) {
    const std::string path = Ini();
    TIniFile ini(path);
    // Top, left, width, height, in the order of the table's "FormPosition" rows.
    const int position[] = {84, 204, 800, 600};
    int i = 0;
    for (const SettingKey& s : SettingsKeys) {
        // Each "FormPosition" row takes the next of the four numbers, so the table may hold no
        // more than four such rows. The std::string makes this a comparison of the text, not of
        // two pointers.
        int value = s.Section == std::string("FormPosition") ? position[i++] : s.Default;
        if (s.Form == SettingKey::Kind::Text)
            ini.WriteString(s.Section, s.Key, s.TextDefault);
        else if (s.Form == SettingKey::Kind::Boolean)
            ini.WriteBool(s.Section, s.Key, value != 0);
        else
            ini.WriteInteger(s.Section, s.Key, value);
    }
    EXPECT_EQ(Slurp(path), "[FormPosition]\nSelfTop=84\nSelfLeft=204\nSelfWidth=800\nSelfHeight=600\n"
                           "[Option]\nAuto View=0\nBrush=3\nCell=8\nJpeg CompressionQuality=80\nShow Cells=1\nFill=0\n"
                           "Find=email,phone,card,iban,url\n");
    // With the file gone, the reads must return the default handed to them, although the same ini
    // object wrote other positions just before.
    std::filesystem::remove(path);
    // Boolean rows are read as integers here as well, since they are stored as 0 or 1.
    for (const SettingKey& s : SettingsKeys)
        if (s.Form == SettingKey::Kind::Text)
            EXPECT_EQ(ini.ReadString(s.Section, s.Key, s.TextDefault), s.TextDefault) << s.Key;
        else
            EXPECT_EQ(ini.ReadInteger(s.Section, s.Key, s.Default), s.Default) << s.Key;
}

// SIGTERM (a logout, kill) and SIGHUP (the terminal gone) ask the window to
// close: the close runs from the event loop as Exit's does, settings and all.
TEST_F(SettingsTest, SigtermAndSighupCloseTheWindowAndWriteTheSettings) {
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        // Without this the second pass would start with the Brush=5 saved by the first, and the
        // check of the file would pass even if SIGHUP wrote nothing.
        std::filesystem::remove(Ini());
        TForm1& f = Start();
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        // 5 differs from the default 3, so finding it in the file shows that the close saved the
        // present state.
        f.UpDown1->SetPosition(5);
        ::raise(signal);
        // raise() returns only after the handler has run, so a window still visible here proves
        // that the handler itself did not close it.
        EXPECT_TRUE(f.isVisible()) << "the close must not run inside the signal's handler";
        QCoreApplication::processEvents();
        EXPECT_FALSE(f.isVisible());
        EXPECT_NE(Slurp(Ini()).find("[Option]\nAuto View=0\nBrush=5\n"), std::string::npos) << Slurp(Ini());
    }
    EXPECT_TRUE(Messages.empty());
}

TEST_F(SettingsTest, SavedGeometryIsAppliedWhereItIsNotZero) {
    struct Case {
        const char* File;
        QRect Geometry;
        bool Centred;
    };
    // A top of 0 counts as not set, so the first case keeps 84 but takes the left of 50. Names
    // match in any letter case, and negative positions are accepted. 100 by 100 is raised to the
    // minimum of 470 by 320. Width alone leaves the window centred, while both sizes together turn
    // the centring off even without a position.
    const Case cases[] = {
        {"[FormPosition]\nSelfTop=0\nSelfLeft=50\nSelfWidth=900\nSelfHeight=700\n", QRect(50, 84, 900, 700), false},
        {"[FormPosition]\nSelfWidth=900\n", QRect(204, 84, 900, 600), true},
        {"[formposition]\nselftop=-20\nSELFLEFT=-30\nSelfWidth=500\nSelfHeight=400\n", QRect(-30, -20, 500, 400),
         false},
        {"[FormPosition]\nSelfWidth=100\nSelfHeight=100\n", QRect(204, 84, 470, 320), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        WriteIni(c.File);
        TForm1& f = Start();
        EXPECT_EQ(f.frameGeometry(), c.Geometry);
        EXPECT_EQ(TForm1Probe::CentreAtFirstShow(f), c.Centred);
    }
}

TEST_F(SettingsTest, OptionValuesReadByTheProfileRules) {
    struct Case {
        const char* Option;
        bool Fit;
        int Brush, Cell, Quality;
    };
    // Numbers may be decimal or hexadecimal: 0x50 is 80 and $64 is 100. A nonzero Auto View such
    // as 5 is on, while text that is no number, as "true" or "x", gives the default. The brush is
    // held to 1..12 and the cell to 2..32, but the quality is passed on unbounded, as -1 and 300
    // show. 65538 gives a cell of 2, what is left above 65536, and not the upper bound of 32.
    const Case cases[] = {
        {"Auto View=5\nJpeg CompressionQuality=0x50\n", true, 3, 8, 80},
        {"Auto View=true\nBrush=12\nCell=32\nJpeg CompressionQuality=$64\n", false, 12, 32, 100},
        {"Brush=0\nCell=1\nJpeg CompressionQuality=-1\n", false, 1, 2, -1},
        {"Brush=99\nCell=100\nJpeg CompressionQuality=300\n", false, 12, 32, 300},
        {"Brush=x\nCell=65538\nJpeg CompressionQuality=\n", false, 3, 2, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Option);
        WriteIni(std::string("[Option]\n") + c.Option);
        TForm1& f = Start();
        EXPECT_EQ(f.CheckBox1->isChecked(), c.Fit);
        EXPECT_EQ(f.UpDown1->Position(), c.Brush);
        EXPECT_EQ(f.UpDown2->Position(), c.Cell);
        // The labels must show the number after bounding: Brush=99 reads "12".
        EXPECT_EQ(f.Label1->text(), QString::number(c.Brush));
        EXPECT_EQ(f.Label2->text(), QString::number(c.Cell));
        EXPECT_EQ(TForm1Probe::JpegQuality(f), c.Quality);
    }
}

TEST_F(SettingsTest, TheCloseChangesOnlyTheWrittenValues) {
    // Holds what a rewrite could spoil: a key of the same name in another section, comments,
    // spaces around a key, an unknown key and a last line without a line break.
    const std::string before = "; settings of Quilto\r\n[Other]\r\nSelfTop=1\r\n\r\n[FormPosition]\r\n"
                               "  SelfTop =  5\r\nSelfLeft=6\r\n; 注释\r\n[Option]\r\nJpeg CompressionQuality=75\r\n"
                               "Extra=keep me";
    WriteIni(before);
    TForm1& f = Start();
    f.move(10, 20);
    f.close();
    // Known keys change in their own line, and the spaces around SelfTop go. Missing ones follow
    // the last key of their section, so SelfWidth stands before the comment and not after it.
    // [Other] keeps its SelfTop=1. New lines take the file's "\r\n", and the end still has no line
    // break.
    EXPECT_EQ(Slurp(Ini()), "; settings of Quilto\r\n[Other]\r\nSelfTop=1\r\n\r\n[FormPosition]\r\n"
                            "SelfTop=20\r\nSelfLeft=10\r\nSelfWidth=800\r\nSelfHeight=600\r\n; 注释\r\n[Option]\r\n"
                            "Jpeg CompressionQuality=75\r\nExtra=keep me\r\nAuto View=0\r\nBrush=3\r\nCell=8\r\n"
                            "Show Cells=1\r\nFill=0\r\nFind=email,phone,card,iban,url");
}

TEST_F(SettingsTest, WithTheFitOptionOnTheCloseKeepsTheOldPosition) {
    WriteIni("[FormPosition]\nSelfTop=30\nSelfLeft=40\nSelfWidth=600\nSelfHeight=500\n[Option]\nAuto View=1\n");
    TForm1& f = Start();
    // Moves the window away from 40, 30, so a close that stored the position would show in the
    // file. The brush set next is saved all the same: the option holds back the geometry only.
    f.move(100, 100);
    f.UpDown1->SetPosition(5);
    f.close();
    EXPECT_EQ(Slurp(Ini()), "[FormPosition]\nSelfTop=30\nSelfLeft=40\nSelfWidth=600\nSelfHeight=500\n[Option]\n"
                            "Auto View=1\nBrush=5\nCell=8\nJpeg CompressionQuality=80\nShow Cells=1\nFill=0\n"
                            "Find=email,phone,card,iban,url\n");
}

// "Show Cells" is read by the profile rules, written back where it stands,
// and added at the end of "Option" to a file without it.
TEST_F(SettingsTest, TheCellOutlineOptionIsReadWrittenAndAdded) {
    struct Case {
        const char* File;
        bool Shown;
        const char* Written;
    };
    // $10 is 16, so it reads as on and is written back as 1 under the file's own lower-case names.
    // "off" is no number and gives the default, on. In the last case the key in [Other] is neither
    // read nor changed, and the new one goes in before that section.
    const Case cases[] = {
        {"[Option]\nShow Cells=0\nBrush=4\n", false, "[Option]\nShow Cells=0\nBrush=4\n"},
        {"[option]\nshow cells=$10\n", true, "[option]\nshow cells=1\n"},
        {"[Option]\nShow Cells=off\n", true, "[Option]\nShow Cells=1\n"},
        {"[Option]\nCell=6\n[Other]\nShow Cells=0\n", true,
         "Show Cells=1\nFill=0\nFind=email,phone,card,iban,url\n[Other]\nShow Cells=0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        WriteIni(std::string("[FormPosition]\nSelfTop=84\nSelfLeft=204\nSelfWidth=800\nSelfHeight=600\n") + c.File);
        TForm1& f = Start();
        EXPECT_EQ(f.Image1->ShowsCells(), c.Shown);
        f.close();
        const std::string file = Slurp(Ini());
        // Only a piece is searched for, because the close adds other keys around it. The
        // neighbouring lines in the piece fix where the value stands.
        EXPECT_NE(file.find(c.Written), std::string::npos) << file;
    }
}

// "Fill" holds 0, 1 or 2; anything else reads as the average. It is written
// back where it stands and added at the end of "Option" to a file without it.
TEST_F(SettingsTest, TheFillIsReadWrittenAndAdded) {
    struct Case {
        const char* File;
        FillKind Fill;
        const char* Written;
    };
    // A value outside 0..2 is not kept: Fill=3 loads as the average and the close replaces it with
    // 0. In the last case Show Cells is already there, so the added Fill comes right after the
    // added quality.
    const Case cases[] = {
        {"[Option]\nFill=1\nBrush=4\n", FillKind::Secure, "[Option]\nFill=1\nBrush=4\n"},
        {"[option]\nfill=$2\n", FillKind::Solid, "[option]\nfill=2\n"},
        {"[Option]\nFill=3\n", FillKind::Average, "[Option]\nFill=0\n"},
        {"[Option]\nFill=-1\n", FillKind::Average, "[Option]\nFill=0\n"},
        {"[Option]\nFill=solid\n", FillKind::Average, "[Option]\nFill=0\n"},
        {"[Option]\nShow Cells=0\n[Other]\nFill=2\n", FillKind::Average,
         "Jpeg CompressionQuality=80\nFill=0\nFind=email,phone,card,iban,url\n[Other]\nFill=2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        WriteIni(std::string("[FormPosition]\nSelfTop=84\nSelfLeft=204\nSelfWidth=800\nSelfHeight=600\n") + c.File);
        TForm1& f = Start();
        EXPECT_EQ(f.OpenDocument().Fill(), c.Fill);
        f.close();
        const std::string file = Slurp(Ini());
        EXPECT_NE(file.find(c.Written), std::string::npos) << file;
    }
    // The choice of the run is what the close writes.
    TForm1& f = Start();
    // The file of the last case is still in place, with Fill=0 in "Option", so the window starts
    // with the average.
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // Ctrl+3 picks the third fill, which is stored as 2 because the values count from 0.
    QTest::keyClick(f.windowHandle(), Qt::Key_3, Qt::ControlModifier);
    f.close();
    EXPECT_NE(Slurp(Ini()).find("Jpeg CompressionQuality=80\nFill=2\nFind=email,phone,card,iban,url\n[Other]"),
              std::string::npos)
        << Slurp(Ini());
}

TEST_F(SettingsTest, AMaximisedCloseStoresTheMaximisedRectangle) {
    TForm1& f = Start();
    f.showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QRect maximised = f.frameGeometry();
    // If maximising left the size at the default, the checks below could not tell the two
    // rectangles apart.
    ASSERT_NE(maximised.size(), QSize(800, 600));
    f.close();
    std::string written = Slurp(Ini());
    for (auto [key, value] : {std::pair{"SelfTop=", maximised.top()}, std::pair{"SelfLeft=", maximised.left()},
                              std::pair{"SelfWidth=", maximised.width()}, std::pair{"SelfHeight=", maximised.height()}})
        EXPECT_NE(written.find(key + std::to_string(value) + "\n"), std::string::npos) << key;
    // The second window gets the large size as its ordinary size: the file holds a rectangle and
    // no maximised state.
    TForm1& again = Start();
    EXPECT_EQ(again.frameGeometry().size(), maximised.size());
    EXPECT_FALSE(again.isMaximized());
}

TEST_F(SettingsTest, AFileThatCannotBeWrittenIsLeftAsItWasWithoutAMessage) {
    // A directory in the file's place cannot be opened for writing by root either, so this half
    // runs before the skip.
    std::filesystem::create_directory(Ini());
    Start().close();
    EXPECT_TRUE(std::filesystem::is_directory(Ini()));
    EXPECT_TRUE(Messages.empty());
    // The empty directory must go, or WriteIni could not create a file of that name.
    std::filesystem::remove(Ini());

    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    WriteIni("[Option]\nBrush=7\n");
    // Replaces all permission bits with the owner's read bit. The folder can still be written, so
    // a close that swapped in a new file would succeed and be caught by the comparison.
    std::filesystem::permissions(Ini(), std::filesystem::perms::owner_read);
    Start().close();
    EXPECT_EQ(Slurp(Ini()), "[Option]\nBrush=7\n");
    EXPECT_TRUE(Messages.empty());
}

// A portable copy in a folder its user may not write, with a settings file
// they may: the close writes the file in place.
TEST_F(SettingsTest, AWritableFileInAReadOnlyFolderKeepsTheSettings) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    WriteIni("[Option]\nBrush=7\n");
    // No file can be created, renamed or deleted in the folder now; the execute bit is still
    // needed to reach the one inside.
    std::filesystem::permissions(Dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    TForm1& f = Start();
    EXPECT_EQ(f.UpDown1->Position(), 7);
    f.UpDown1->SetPosition(4);
    f.close();
    // Brush keeps its line and the other options follow it. "FormPosition" was missing, so it
    // becomes a new section at the end.
    EXPECT_EQ(
        Slurp(Ini()),
        "[Option]\nBrush=4\nAuto View=0\nCell=8\nJpeg CompressionQuality=80\nShow Cells=1\nFill=0\n"
        "Find=email,phone,card,iban,url\n[FormPosition]\nSelfTop=84\nSelfLeft=204\nSelfWidth=800\nSelfHeight=600\n");
    // Gives the write bit back, without which the file in the folder could not be deleted. The
    // checks before it are EXPECT and not ASSERT, so a failed one still gets here.
    std::filesystem::permissions(Dir, std::filesystem::perms::owner_all);
    EXPECT_TRUE(Messages.empty());
}
