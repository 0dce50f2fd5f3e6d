/*
 * Exercises the JPEG, PNG and GIF encoders and the file saving built on them, looking mainly at
 * what a failure leaves behind. The encoder table runs the same checks over the three formats in
 * memory, through a MemorySink. The tests on the SavePicture fixture write real files into a
 * temporary folder of their own and compare the target's bytes and the folder's listing
 * afterwards. The disk-full case forks a child, so that its file-size limit never reaches the test
 * process.
 */
#include "tests/graphics/EncoderTestSupport.h"

#include "graphics/GifCodec.h"
#include "graphics/JpegCodec.h"
#include "graphics/PictureError.h"
#include "graphics/PictureSaving.h"
#include "graphics/PngCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Encoder {
    const char* Name;
    SaveType Type;
    std::function<void(const TBitmap&, ByteSink&)> Encode;
};

// The JPEG quality of 80 has to equal the 80 passed to SavePictureFile below:
// ReplacesTheTargetWithTheEncodedBytes compares the two outputs byte for byte.
const Encoder Encoders[] = {
    {"JPEG", SaveType::Jpeg, [](const TBitmap& P, ByteSink& Out) { EncodeJpeg(P, 80, Out); }},
    {"PNG", SaveType::Png, [](const TBitmap& P, ByteSink& Out) { EncodePng(P, Out); }},
    {"GIF", SaveType::Gif, [](const TBitmap& P, ByteSink& Out) { EncodeGif(P, Out); }},
};

Bytes ReadWhole(const fs::path& Path) {
    std::ifstream file(Path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The stream is a temporary, so it is flushed and closed at the end of the statement, before a
// save touches the same path.
void WriteWhole(const fs::path& Path, const std::string& Text) {
    std::ofstream(Path, std::ios::binary) << Text;
}

// The order of a directory_iterator is unspecified. That does no harm here, since the callers
// expect no name or a single one.
std::vector<std::string> FolderEntries(const fs::path& Folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(Folder))
        names.push_back(entry.path().filename().string());
    return names;
}

class SavePicture : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "quilto-save-XXXXXX").string();
        // mkdtemp overwrites the six X in place, so it needs a writable buffer, and the pattern
        // holds the real folder name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Folder = pattern;
    }
    void TearDown() override { fs::remove_all(Folder); }
    fs::path Folder;
};

TEST(Encoders, LeaveThePictureAsItWasAndShared) {
    TBitmap original = NoisyPicture(40, 30, 21);
    // Taken before any encoder runs, because working and original share their pixels: a write
    // through the shared buffer would change both, and comparing them with each other would show
    // nothing. 30 is the picture's height.
    const Bytes before(original.GatherBits(), original.GatherBits() + original.RowBytes() * 30);
    for (const Encoder& encoder : Encoders) {
        TBitmap working = original; // NOLINT(performance-unnecessary-copy-initialization): the copy is tested
        MemorySink sink;
        encoder.Encode(working, sink);
        // The two checks catch different slips: this one an encoder that makes the bitmap take its
        // own copy, the next one an encoder that alters the pixels in place.
        EXPECT_TRUE(working.SharesPixelsWithForTests(original)) << encoder.Name;
        EXPECT_EQ(Bytes(working.GatherBits(), working.GatherBits() + working.RowBytes() * 30), before) << encoder.Name;
    }
}

TEST(Encoders, RefuseAPictureWithoutPixels) {
    for (const Encoder& encoder : Encoders)
        for (const TBitmap& empty : {TBitmap(), TBitmap(0, 5), TBitmap(5, 0)}) {
            MemorySink sink;
            try {
                encoder.Encode(empty, sink);
                ADD_FAILURE() << encoder.Name << " wrote an empty picture";
            } catch (const PictureError& e) {
                EXPECT_STREQ(e.what(), EmptyPictureMessage) << encoder.Name;
            }
            // The refusal has to come before the first byte, so not even a file header may reach
            // the sink.
            EXPECT_TRUE(sink.Written.empty()) << encoder.Name;
        }
}

TEST_F(SavePicture, ReplacesTheTargetWithTheEncodedBytes) {
    const TBitmap picture = SmoothPicture(50, 20);
    for (const Encoder& encoder : Encoders) {
        const fs::path target = Folder / (std::string("picture") + SaveExtension(encoder.Type));
        WriteWhole(target, "an older file that is longer than nothing");
        SavePictureFile(picture, target.string(), encoder.Type, 80);
        MemorySink expected;
        encoder.Encode(picture, expected);
        EXPECT_EQ(ReadWhole(target), expected.Written) << encoder.Name;
        // With the target gone, whatever is still listed was left behind by the save. It also
        // gives the next format an empty folder.
        fs::remove(target);
        EXPECT_TRUE(FolderEntries(Folder).empty()) << encoder.Name << ": a file besides the target";
    }
}

// A failed save leaves the target as it was, and no temporary file.
void ExpectTargetUntouched(const fs::path& Folder, const fs::path& Target, const std::string& Old) {
    EXPECT_EQ(ReadWhole(Target), Bytes(Old.begin(), Old.end()));
    EXPECT_EQ(FolderEntries(Folder), std::vector<std::string>{Target.filename().string()});
}

// The child process saves with a file-size limit and reports by exit code:
// 0 for the message "Stream write error", 1 for a save that succeeded.
int SaveWithFileSizeLimit(const TBitmap& Picture, const fs::path& Target, SaveType Type, rlim_t Limit) {
    pid_t child = fork();
    if (child == 0) {
        // The default action of SIGXFSZ would kill the child at the limit. Once ignored, the write
        // fails with an error code instead, as it does on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit rl{Limit, Limit};
        setrlimit(RLIMIT_FSIZE, &rl);
        try {
            SavePictureFile(Picture, Target.string(), Type, 80);
        } catch (const FileError& e) {
            // Code 2 is a FileError with another text, 3 any other exception. _exit ends the child
            // without running the exit handlers or flushing the stdio buffers it inherited from
            // the test process.
            _exit(std::string(e.what()) == "Stream write error" ? 0 : 2);
        } catch (...) {
            _exit(3);
        }
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Adding 100 keeps a death by signal apart from the exit codes 0 to 3: signal 11 gives 111.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST_F(SavePicture, AFullDiskIsReportedAndKeepsTheOldFile) {
    const TBitmap picture = NoisyPicture(200, 200, 5);
    const std::string old = "the file as it was before the save";
    for (const Encoder& encoder : Encoders) {
        MemorySink whole;
        encoder.Encode(picture, whole);
        const rlim_t size = whole.Written.size();
        // The limits stop the save at its first byte, early on, half way and one byte short of the
        // end. The last one catches an error that shows up only in the final flush. Each limit
        // must stay below the encoded size, or the save succeeds and the child returns 1; noise of
        // 200 x 200 pixels keeps the output well above 3000 bytes.
        for (rlim_t limit : {rlim_t{0}, rlim_t{3000}, size / 2, size - 1}) {
            const fs::path target = Folder / (std::string("full") + SaveExtension(encoder.Type));
            WriteWhole(target, old);
            EXPECT_EQ(SaveWithFileSizeLimit(picture, target, encoder.Type, limit), 0)
                << encoder.Name << " limit " << limit;
            ExpectTargetUntouched(Folder, target, old);
            fs::remove(target);
        }
    }
}

TEST_F(SavePicture, AnEmptyPictureKeepsTheOldFile) {
    const std::string old = "kept";
    for (const Encoder& encoder : Encoders) {
        const fs::path target = Folder / (std::string("empty") + SaveExtension(encoder.Type));
        WriteWhole(target, old);
        EXPECT_THROW(SavePictureFile(TBitmap(), target.string(), encoder.Type, 80), PictureError) << encoder.Name;
        ExpectTargetUntouched(Folder, target, old);
        fs::remove(target);
    }
}

TEST_F(SavePicture, AMissingFolderCannotBeCreated) {
    const fs::path target = Folder / "missing" / "picture.png";
    try {
        SavePictureFile(SmoothPicture(4, 4), target.string(), SaveType::Png, 80);
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + target.string() + "\". No such file or directory");
    }
    // Neither the missing folder nor a temporary file may have been created on the way to the
    // error.
    EXPECT_TRUE(FolderEntries(Folder).empty());
}

TEST_F(SavePicture, AnUnknownTypeWritesNothing) {
    const fs::path target = Folder / "picture.xyz";
    // The cast makes a value that the save must reject as a bad argument, not as a file error, and
    // before it creates anything.
    EXPECT_THROW(SavePictureFile(SmoothPicture(4, 4), target.string(), static_cast<SaveType>(5), 80),
                 std::invalid_argument);
    EXPECT_TRUE(FolderEntries(Folder).empty());
}

// Every type tells the rows it has encoded, rising to the last; a progress
// that throws abandons the save, and the old file stays as it was.
TEST_F(SavePicture, EveryTypeTellsItsRowsAndAThrowingProgressKeepsTheOldFile) {
    const TBitmap picture = NoisyPicture(300, 1200, 9);
    for (const SaveFormat& format : SaveFormats) {
        SCOPED_TRACE(format.Name);
        std::vector<int> told;
        const Bytes bytes = EncodePicture(picture, format.Type, 80, [&](int Rows) { told.push_back(Rows); });
        EXPECT_EQ(bytes, EncodePicture(picture, format.Type, 80)) << "the progress changes no byte";
        ASSERT_FALSE(told.empty());
        // Equal neighbours pass as sorted, so a row count may be told twice but may never fall.
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
        EXPECT_GE(told.front(), 1);
        EXPECT_EQ(told.back(), picture.Height());

        const fs::path target = Folder / (std::string("out") + format.Extension);
        WriteWhole(target, "old");
        auto stopHalfWay = [&](int Rows) {
            // With 1200 rows this throws at the first report of 600 or more. The last report is
            // 1200, as checked above, so the throw happens even for an encoder that reports
            // rarely.
            if (Rows >= picture.Height() / 2)
                throw std::runtime_error("stopped");
        };
        EXPECT_THROW(SavePictureFile(picture, target.string(), format.Type, 80, stopHalfWay), std::runtime_error);
        ExpectTargetUntouched(Folder, target, "old");
        fs::remove(target);
    }
}

} // namespace
