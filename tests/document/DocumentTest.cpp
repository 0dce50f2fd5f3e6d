/*
 * Drives a Document through loading, painting, taking strokes back and forward, restoring the
 * source, listing a folder and taking snapshots. The fixture stores each change notice, and Taken
 * hands them over and clears the store, so a test must drain the notices of its preparation before
 * it checks those of the next step. Expected pixels come from painting a separate copy with
 * PaintMosaicCells and PaintMosaicRect, or from bytes saved earlier in the test. The last test
 * reads a snapshot on a second thread while the document keeps writing.
 */
#include "document/Document.h"
#include "graphics/PictureError.h"
#include "graphics/PictureSaving.h"
#include "tests/document/BrushFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A document that records every notice it gives.
class DocumentTest : public ::testing::Test {
  protected:
    // The process number and test name keep tests that run at the same time out of each other's
    // folders. A folder left by an earlier run under the same name is emptied first, because the
    // folder list test counts files.
    void SetUp() override {
        Dir = fs::temp_directory_path() / ("quilto-document-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        Doc.SetChangeNotice([this](const PictureChange& Change) { Notices.push_back(Change); });
    }
    void TearDown() override { fs::remove_all(Dir); }

    // Writes picture as a BMP named name in the test's folder; returns its path.
    std::string Write(const std::string& Name, const TBitmap& Picture) const {
        std::string path = (Dir / Name).string();
        // The content is BMP whatever ending the name has; a later test uses this to give a .tif
        // name to bytes that would decode.
        SavePictureFile(Picture, path, SaveType::Bmp, 80);
        return path;
    }
    // The notices since the last call.
    std::vector<PictureChange> Taken() { return std::exchange(Notices, {}); }

    // A fixed seed makes failures repeatable. Each test gets a new fixture, so its pictures do not
    // depend on which tests ran before.
    std::mt19937 Random{5};
    fs::path Dir;
    Document Doc;
    std::vector<PictureChange> Notices;
};

} // namespace

// Stands outside the unnamed namespace because googletest finds PrintTo by argument-dependent
// lookup, which searches the namespace of PictureChange and does not follow into an unnamed one.
void PrintTo(const PictureChange& C, std::ostream* Out) {
    *Out << (C.NewPicture ? "new picture " : "pixels ") << C.Area;
}

TEST_F(DocumentTest, EveryOperationThatWritesReportsItsRectangleOnce) {
    const TBitmap picture = RandomPicture(90, 70, Random);
    ASSERT_TRUE(Doc.LoadFromFile(Write("a.bmp", picture)));
    EXPECT_EQ(Taken(), (std::vector<PictureChange>{{true, {0, 0, 90, 70}}}));

    const TRect client{0, 0, 90, 70};
    // With brush 3 and cell 8 the first dab starts at column (20 - 12 + 4) / 8 = 1 and covers {8,
    // 8, 32, 32}. The second starts at column 6, row 4 and covers {48, 32, 72, 56}. Both belong to
    // one stroke until EndStroke.
    const TRect first = Doc.Dab(20, 20, 3, 8, client);
    const TRect second = Doc.Dab(60, 40, 3, 8, client);
    Doc.EndStroke();
    EXPECT_EQ(Taken(), (std::vector<PictureChange>{{false, first}, {false, second}}));
    EXPECT_EQ(first, DabArea(90, 70, client, 20, 20, 3, 8));

    // Columns 5 to 14 touch cells 0 and 1, and rows 50 to 52 lie in cell row 6, which gives {0,
    // 48, 16, 56}.
    const TRect rect = Doc.PaintRect(5, 50, 10, 3, 8);
    EXPECT_EQ(rect, (TRect{0, 48, 16, 56}));
    EXPECT_EQ(Taken(), (std::vector<PictureChange>{{false, rect}}));

    // The smallest rectangle around both dabs, {8, 8, 72, 56}. It can be put together this way
    // because the first dab lies above and to the left of the second.
    const TRect stroke{first.Left, first.Top, second.Right, second.Bottom};
    ASSERT_TRUE(Doc.StrokeBack());
    ASSERT_TRUE(Doc.StrokeBack());
    // The third call finds nothing to take back and must give no notice either, as the two entries
    // expected next show.
    EXPECT_FALSE(Doc.StrokeBack());
    EXPECT_EQ(Taken(), (std::vector<PictureChange>{{false, rect}, {false, stroke}}));
    ASSERT_TRUE(Doc.StrokeForward());
    EXPECT_EQ(Taken(), (std::vector<PictureChange>{{false, stroke}}));

    // Undo reports everything written since the load, strokes taken back
    // included, and afterwards only what was written since.
    Doc.RestoreSource();
    // The union of the stroke {8, 8, 72, 56} and the rectangle {0, 48, 16, 56} is {0, 8, 72, 56}.
    // The rectangle counts although it was taken back and never put forward again.
    EXPECT_EQ(Taken(), (std::vector<PictureChange>{{false, TRect{0, first.Top, second.Right, 56}}}));
    // Covers the single cell {80, 8, 88, 16}, away from the earlier painting, so an area that was
    // not reset by the restore would show. Its own notice is thrown away before the next restore.
    const TRect later = Doc.Dab(80, 10, 1, 8, client);
    Taken();
    Doc.RestoreSource();
    EXPECT_EQ(Taken(), (std::vector<PictureChange>{{false, later}}));

    // A dab beside the picture writes nothing and reports an empty rectangle.
    EXPECT_TRUE(Doc.Dab(-100, -100, 3, 8, client).IsEmpty());
    EXPECT_EQ(Taken(), (std::vector<PictureChange>{{false, TRect{}}}));
}

TEST_F(DocumentTest, StrokesComeAndGoAndUndoBringsBackThePictureAsLoaded) {
    const TBitmap picture = RandomPicture(120, 80, Random);
    Doc.Load(picture, "剪贴板");
    const TRect client{0, 0, 120, 80};
    Doc.Dab(30, 30, 3, 8, client);
    // Starts one cell further right than the first dab, so the two share cell columns 3 and 4.
    // Taking the stroke back has to bring those cells to their state before the first dab, not
    // between the two.
    Doc.Dab(38, 30, 3, 8, client);
    Doc.EndStroke();
    const std::vector<std::uint8_t> afterOne = Bytes(Doc.WorkingPicture());
    // Needs no EndStroke: a rectangle is a complete stroke by itself.
    Doc.PaintRect(70, 10, 30, 30, 8);
    const std::vector<std::uint8_t> afterTwo = Bytes(Doc.WorkingPicture());
    // If both states were equal, the comparisons below could not tell one step back from none.
    ASSERT_NE(afterOne, afterTwo);
    EXPECT_TRUE(Doc.StrokesInEffect());

    ASSERT_TRUE(Doc.StrokeBack());
    EXPECT_EQ(Bytes(Doc.WorkingPicture()), afterOne) << "the rectangle is one stroke";
    ASSERT_TRUE(Doc.StrokeBack());
    EXPECT_EQ(Bytes(Doc.WorkingPicture()), Bytes(picture));
    EXPECT_FALSE(Doc.StrokesInEffect());
    ASSERT_TRUE(Doc.StrokeForward());
    ASSERT_TRUE(Doc.StrokeForward());
    EXPECT_FALSE(Doc.StrokeForward());
    EXPECT_EQ(Bytes(Doc.WorkingPicture()), afterTwo);

    Doc.RestoreSource();
    // Restoring makes the working picture share the source's pixels again, so the two hold one set
    // of pixels until the next write. It also drops the history in both directions, while the name
    // stays.
    EXPECT_TRUE(Doc.WorkingPicture().SharesPixelsWithForTests(Doc.SourceBitmap()));
    EXPECT_EQ(Bytes(Doc.WorkingPicture()), Bytes(picture));
    EXPECT_FALSE(Doc.StrokeBack());
    EXPECT_FALSE(Doc.StrokeForward());
    EXPECT_EQ(Doc.PictureName(), "剪贴板");
}

// The same steps as quilto-cli paints them, with each fill.
TEST_F(DocumentTest, PaintsWithTheChosenFillAsTheBrushDoes) {
    const TBitmap picture = RandomPicture(100, 64, Random);
    for (FillKind kind : {FillKind::Average, FillKind::Secure, FillKind::Solid}) {
        Doc.Load(picture, "p.bmp");
        Doc.SetFill(kind);
        // Has to follow Load, which draws a new key; set earlier, 77 would be lost and the
        // expected picture would not match.
        Doc.SetFillKey(77);
        // Brush 4 and cell 6 start at column (40 - 12 + 4) / 6 = 5 and row 3, covering {30, 18,
        // 54, 42}. The rectangle after it is cut at the left and bottom edges to {0, 48, 18, 64},
        // so the two do not overlap.
        Doc.Dab(40, 30, 4, 6, TRect{0, 0, 100, 64});
        Doc.PaintRect(-3, 50, 20, 30, 6);

        TBitmap expected = picture;
        const TBitmap source = picture;
        // The fill takes the address of source, so source must outlive the paint calls. It is a
        // copy apart from expected, which the first call already changes.
        const MosaicFill fill{kind, &source, 77};
        PaintMosaicCells(expected, TRect{0, 0, 100, 64}, 40, 30, 4, 6, fill);
        PaintMosaicRect(expected, -3, 50, 20, 30, 6, fill);
        EXPECT_EQ(Bytes(Doc.WorkingPicture()), Bytes(expected)) << static_cast<int>(kind);
        EXPECT_EQ(Bytes(Doc.SourceBitmap()), Bytes(picture));
    }
}

// The boxes of what the window found, covered with one key: overlapping
// boxes, one that leaves the picture and one beside it, each fill.
TEST_F(DocumentTest, SeveralBoxesArePaintedAsEachWouldBeAndTakenBackAsOneStroke) {
    const TBitmap picture = RandomPicture(100, 64, Random);
    // With cell 6 the first box covers {0, 0, 42, 18} and the second {30, 6, 54, 24}, so they
    // share cell columns 5 and 6. The third is cut to {90, 48, 100, 64} and the fourth covers
    // nothing. The rectangle around them all is the whole picture, the value expected below.
    const std::vector<TRect> boxes{{3, 5, 40, 14}, {30, 10, 52, 20}, {90, 50, 130, 90}, {200, 5, 210, 9}};
    for (FillKind kind : {FillKind::Average, FillKind::Secure, FillKind::Solid}) {
        Doc.Load(picture, "p.bmp");
        Doc.SetFill(kind);
        Doc.SetFillKey(77);
        Doc.Dab(60, 40, 2, 6, TRect{0, 0, 100, 64});
        Doc.EndStroke();
        const std::vector<std::uint8_t> beforeBoxes = Bytes(Doc.WorkingPicture());
        // Taken after the dab, so the reference starts from the same pixels as the document and
        // differs only by the boxes.
        TBitmap expected = Doc.WorkingPicture();
        Taken();

        const TRect written = Doc.PaintRects(boxes, 6);
        const TBitmap source = picture;
        const MosaicFill fill{kind, &source, 77};
        // Painted one after the other in list order, which matters where boxes share cells: the
        // later box works on what the earlier one left.
        for (const TRect& b : boxes)
            PaintMosaicRect(expected, b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top, 6, fill);
        EXPECT_EQ(Bytes(Doc.WorkingPicture()), Bytes(expected)) << static_cast<int>(kind);
        EXPECT_EQ(written, (TRect{0, 0, 100, 64}));
        EXPECT_EQ(Taken(), (std::vector<PictureChange>{{false, written}}));

        ASSERT_TRUE(Doc.StrokeBack());
        EXPECT_EQ(Bytes(Doc.WorkingPicture()), beforeBoxes) << "every box at once, shared cells as they were";
        EXPECT_TRUE(Doc.StrokesInEffect()) << "the dab before stays";
        ASSERT_TRUE(Doc.StrokeForward());
        EXPECT_EQ(Bytes(Doc.WorkingPicture()), Bytes(expected));
    }
}

TEST_F(DocumentTest, NoBoxOnThePictureMakesNoStrokeAndABadCellWritesNothing) {
    const TBitmap picture = RandomPicture(40, 30, Random);
    Doc.Load(picture, "p.bmp");
    Taken();
    EXPECT_TRUE(Doc.PaintRects({}, 8).IsEmpty());
    // One box lies right of the 40 pixel wide picture; the other is on it but has no width.
    EXPECT_TRUE(Doc.PaintRects({{50, 0, 60, 10}, {5, 5, 5, 20}}, 8).IsEmpty());
    EXPECT_FALSE(Doc.StrokesInEffect());
    // A call that paints nothing still gives its one notice, with an empty rectangle. The call
    // that throws, below, gives none.
    EXPECT_EQ(Taken(), (std::vector<PictureChange>{{false, {}}, {false, {}}}));
    EXPECT_THROW(Doc.PaintRects({{0, 0, 10, 10}}, 0), std::invalid_argument);
    EXPECT_EQ(Bytes(Doc.WorkingPicture()), Bytes(picture));
    EXPECT_FALSE(Doc.StrokesInEffect());
    EXPECT_TRUE(Taken().empty());
}

TEST_F(DocumentTest, EveryLoadDrawsANewKeyAndDropsTheStrokes) {
    const TBitmap picture = RandomPicture(40, 40, Random);
    Doc.Load(picture, "a");
    const std::uint64_t first = Doc.FillKey();
    Doc.Dab(10, 10, 3, 8, TRect{0, 0, 40, 40});
    Doc.EndStroke();
    Doc.Load(picture, "b");
    EXPECT_NE(Doc.FillKey(), first);
    EXPECT_FALSE(Doc.StrokeBack());
    EXPECT_FALSE(Doc.StrokesInEffect());
}

TEST_F(DocumentTest, AFileThatDoesNotDecodeChangesNothingAndAnUnknownEndingRestartsOnTheSamePicture) {
    const TBitmap picture = RandomPicture(30, 20, Random);
    ASSERT_TRUE(Doc.LoadFromFile(Write("a.bmp", picture)));
    Doc.Dab(10, 10, 3, 8, TRect{0, 0, 30, 20});
    Doc.EndStroke();
    const std::vector<std::uint8_t> painted = Bytes(Doc.WorkingPicture());
    Taken();

    // The leading BM marks the bytes as a BMP, so decoding starts and then throws. Bytes with no
    // known beginning make LoadFromBytes return false instead. Either way the picture, its name,
    // the strokes and the notices stay as they were.
    std::ofstream(Dir / "broken.bmp", std::ios::binary) << "BM and nothing";
    EXPECT_THROW(Doc.LoadFromFile((Dir / "broken.bmp").string()), PictureError);
    EXPECT_THROW(Doc.LoadFromBytes({'B', 'M', 1, 2}, "x"), PictureError);
    EXPECT_EQ(Bytes(Doc.WorkingPicture()), painted);
    EXPECT_EQ(Doc.PictureName(), "a.bmp");
    EXPECT_TRUE(Doc.StrokesInEffect());
    EXPECT_FALSE(Doc.LoadFromBytes({'n', 'o'}, "x"));
    EXPECT_TRUE(Taken().empty());

    // The file holds a good 5 by 5 BMP, but the ending decides and it is not decoded. Unlike a
    // failed decode, this does change the document: it takes the new name, drops the strokes and
    // goes back to the picture already loaded. The notice therefore says new picture with the old
    // size, 30 by 20.
    EXPECT_FALSE(Doc.LoadFromFile(Write("b.tif", RandomPicture(5, 5, Random))));
    EXPECT_EQ(Doc.PictureName(), "b.tif");
    EXPECT_EQ(Bytes(Doc.WorkingPicture()), Bytes(picture));
    EXPECT_FALSE(Doc.StrokesInEffect());
    EXPECT_EQ(Taken(), (std::vector<PictureChange>{{true, {0, 0, 30, 20}}}));
}

TEST_F(DocumentTest, TheFolderListHoldsTheListedPicturesAndTheKeysWrapAround) {
    const TBitmap picture = RandomPicture(4, 4, Random);
    // Two GBK names (not UTF-8), kept as their bytes.
    for (const char* name : {"b.bmp", "IMG_1.JPG", "c.tif", "d.Png", "e.gif", "f.jpeg", "notes.txt",
                             "\xC4\xE3\xBA\xC3.bmp", "\xCA\xC0\xBD\xE7.bmp"})
        std::ofstream(Dir / name) << "x";
    const std::string folder = Dir.string() + "/";
    // The files hold a single letter, so the list can depend on names alone and not on content
    // that decodes.
    const int index = Doc.BuildFileList(folder + "d.Png");
    std::vector<std::string> expected;
    for (const auto& entry : fs::directory_iterator(Dir))
        if (IsListedExtension(entry.path().extension().string()))
            expected.push_back(entry.path().filename().string());
    // Seven of the nine names have a listed ending. The expected list is read with the same
    // directory iterator, because the order of a folder's entries is not specified.
    ASSERT_EQ(expected.size(), 7u);
    EXPECT_EQ(Doc.FileList(), expected) << "in the file system's order";
    EXPECT_EQ(Doc.FolderPath(), folder);
    EXPECT_EQ(Doc.FileList()[static_cast<std::size_t>(index)], "d.Png");
    EXPECT_EQ(Doc.FileIndex(), index);

    const int count = static_cast<int>(expected.size());
    // Goes once round the list. With 7 names and a start at 5, the second step gives (5 + 2) % 7 =
    // 0; the last step is back at the start.
    for (int k = 1; k <= count; ++k)
        EXPECT_EQ(Doc.NextFile(), folder + expected[static_cast<std::size_t>((index + k) % count)]);
    EXPECT_EQ(Doc.FileIndex(), index);
    // Adding count keeps the left side of % from going negative: from index 2, five steps back
    // give (2 - 5 + 7) % 7 = 4.
    for (int k = 1; k <= count; ++k)
        EXPECT_EQ(Doc.PreviousFile(), folder + expected[static_cast<std::size_t>((index - k + count) % count)]);

    EXPECT_EQ(Doc.BuildFileList(folder + "not there.bmp"), 0);
    Doc.ForgetFolder();
    EXPECT_TRUE(Doc.FileList().empty());
    EXPECT_TRUE(Doc.FolderPath().empty());
    EXPECT_EQ(Doc.FileIndex(), 0);
}

TEST_F(DocumentTest, ASnapshotSharesThePixelsAndNeverSeesALaterWrite) {
    const TBitmap picture = RandomPicture(200, 100, Random);
    Doc.Load(picture, "p");
    Doc.Dab(50, 50, 3, 8, TRect{0, 0, 200, 100});
    const std::vector<std::uint8_t> taken = Bytes(Doc.WorkingPicture());
    // Taken in the middle of a stroke, before EndStroke. It copies no pixels at this point, so the
    // next write must give the document its own pixels first; writing in place would show in the
    // snapshot.
    const TBitmap snapshot = Doc.Snapshot();
    EXPECT_TRUE(snapshot.SharesPixelsWithForTests(Doc.WorkingPicture()));
    Doc.Dab(150, 50, 3, 8, TRect{0, 0, 200, 100});
    Doc.EndStroke();
    Doc.StrokeBack();
    Doc.StrokeForward();
    Doc.RestoreSource();
    Doc.PaintRect(0, 0, 200, 100, 4);
    EXPECT_EQ(Bytes(snapshot), taken);
}

TEST(Document, WithoutAHistoryNoStrokeCanBeTakenBack) {
    std::mt19937 random(3);
    // A history of 0 still allows painting, but leaves neither the dab nor the rectangle to take
    // back.
    Document doc(0);
    doc.Load(RandomPicture(64, 64, random), "p");
    doc.Dab(30, 30, 3, 8, TRect{0, 0, 64, 64});
    doc.EndStroke();
    doc.PaintRect(0, 0, 10, 10, 4);
    EXPECT_FALSE(doc.StrokeBack());
}

namespace {

// Every row of picture, read with the readers that change nothing.
std::vector<std::uint8_t> ReadWhole(const TBitmap& Picture) {
    std::vector<std::uint8_t> bytes, spare(Picture.RowBytes());
    for (int y = 0; y < Picture.Height(); ++y) {
        // The bytes are copied from the pointer ReadRow returns, not from spare, which is only
        // room it may use. They are appended before the next call can reuse that room.
        const std::uint8_t* row = Picture.ReadRow(y, spare.data());
        bytes.insert(bytes.end(), row, row + Picture.RowBytes());
    }
    return bytes;
}

} // namespace

// A save reads its snapshot on a worker thread while the window goes on
// painting, taking strokes back and putting them forward.
TEST(DocumentThreads, ASnapshotReadOnAnotherThreadKeepsItsPixelsWhileTheDocumentWrites) {
    std::mt19937 random(11);
    Document doc;
    doc.Load(RandomPicture(320, 200, random), "p");
    const TRect client{0, 0, 320, 200};
    doc.Dab(40, 40, 3, 8, client);
    doc.EndStroke();
    const TBitmap snapshot = doc.Snapshot();
    // Read before the second thread starts, so this reference cannot be affected by the writes
    // under test.
    const std::vector<std::uint8_t> taken = ReadWhole(snapshot);

    std::atomic<bool> reading{false};
    std::atomic<bool> writing{true};
    std::vector<std::vector<std::uint8_t>> reads;
    std::thread reader([&] {
        reading = true;
        // The second condition guarantees at least one read even if the writer is done before the
        // loop is first tested; with no reads the final comparison would check nothing. Only this
        // thread touches reads until it is joined.
        while (writing.load() || reads.empty())
            reads.push_back(ReadWhole(snapshot));
    });
    // Waits until the reader is running, as otherwise the 300 dabs could be over before it starts.
    while (!reading.load())
        std::this_thread::yield();
    for (int k = 0; k < 300; ++k) {
        doc.Dab(static_cast<int>(random() % 320), static_cast<int>(random() % 200), 3, 8, client);
        // Each seventh dab ends a stroke and moves it back, forward and back again, so history
        // steps write as well as dabs. The restore below comes at k = 99, 199 and 299.
        if (k % 7 == 6) {
            doc.EndStroke();
            doc.StrokeBack();
            doc.StrokeForward();
            doc.StrokeBack();
        }
        if (k % 100 == 99)
            doc.RestoreSource();
    }
    writing = false;
    // Has to come before reads is used here: joining makes the reader's vectors complete and
    // visible to this thread.
    reader.join();
    for (const std::vector<std::uint8_t>& read : reads)
        ASSERT_EQ(read, taken);
    EXPECT_EQ(ReadWhole(snapshot), taken);
}
