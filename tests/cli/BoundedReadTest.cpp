// quilto-cli reads no more than a picture needs: a file that fails early
// costs what its first bytes cost, whatever its size, and standard input is
// read only as far as its picture needs, at most 1 GiB + 1 MiB.

#include "tests/cli/CliSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

constexpr std::uint64_t GiB = std::uint64_t{1} << 30;
constexpr std::uint64_t MiB = std::uint64_t{1} << 20;
// What quilto-cli reads of standard input at most.
constexpr std::uint64_t Cap = GiB + MiB;

// A file of Size bytes at Path that holds Head and then zeros, which take no
// room on the disk.
std::string Sparse(const std::string& Path, const Bytes& Head, std::uint64_t Size) {
    WriteBytes(Path, Head);
    if (truncate(Path.c_str(), static_cast<off_t>(Size)) != 0)
        throw std::runtime_error("cannot size " + Path);
    return Path;
}

// Opens the file at Path for reading as the standard input of a run.
class Input {
  public:
    explicit Input(const std::string& Path) : Fd(open(Path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (Fd < 0)
            throw std::runtime_error("cannot open " + Path);
    }
    ~Input() { close(Fd); }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    int Get() const { return Fd; }
    // How far the runs that shared it read.
    std::uint64_t Offset() const { return static_cast<std::uint64_t>(lseek(Fd, 0, SEEK_CUR)); }

  private:
    int Fd;
};

const Bytes PngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
const Bytes JpegStart = {0xFF, 0xD8, 0xFF};
const std::string StrayBytes =
    "The JPEG file is damaged (more than 65535 bytes that are no marker between two segments)";

// The headers of a 1 x 1 24-bit bitmap whose pixels start at Offset.
Bytes BitmapHeaders(std::uint32_t Offset) {
    Bytes b(54);
    auto put = [&b](std::size_t At, std::uint32_t V) {
        for (std::size_t i = 0; i < 4; ++i)
            b[At + i] = static_cast<std::uint8_t>(V >> 8 * i);
    };
    b[0] = 'B';
    b[1] = 'M';
    put(10, Offset);
    put(14, 40);
    put(18, 1);
    put(22, 1);
    put(26, 1 | 24 << 16); // planes, bits
    return b;
}

} // namespace

TEST(BoundedReads, RefusingASparseFileOfSeveralGigabytesCostsWhatRefusingOneByteCosts) {
    ScratchDir dir;
    struct Case {
        const char* Name;
        std::string Message; // of the large file
    };
    const Case cases[] = {
        {"x.bmp", "Bitmap image is not valid."},
        {"x.jpg", "JPEG error #53: Not a JPEG file: starts with 0x00 0x00."},
        {"x.png", "PNG error: Not a PNG file."},
        {"x.gif", "GIF error: Data is not in GIF format."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string large = Sparse(dir / c.Name, {}, 6 * GiB);
        const std::string small = Sparse(dir / (std::string("one-byte-") + c.Name), {0}, 1);
        const CliRun refusedSmall = RunCli({"info", small});
        const CliRun refusedLarge = RunCli({"info", large});
        EXPECT_EQ(refusedSmall.Status, 1);
        EXPECT_EQ(refusedLarge.Status, 1);
        EXPECT_EQ(refusedLarge.Err, "quilto-cli: " + large + ": " + c.Message + "\n");
        EXPECT_LE(refusedLarge.PeakKb, refusedSmall.PeakKb + 20L * 1024)
            << refusedLarge.PeakKb << " KiB against " << refusedSmall.PeakKb << " KiB";
    }
}

TEST(StandardInput, WhatIsNoPictureIsRefusedFromItsFirstBytes) {
    // /dev/zero never ends: its first bytes name no picture type.
    Input zeros("/dev/zero");
    const CliRun endless = RunCliReading({"info", "-"}, zeros.Get());
    EXPECT_EQ(endless.Status, 1);
    EXPECT_EQ(endless.Err, "quilto-cli: standard input: unsupported file type.\n");

    // A signature and then several GB of zeros: the header after it fails.
    ScratchDir dir;
    struct Case {
        const char* What;
        Bytes Head;
        std::string Message;
    };
    const Case cases[] = {
        {"BMP", {'B', 'M'}, "Bitmap image is not valid."},
        {"JPEG", JpegStart, StrayBytes},
        {"PNG", PngSignature, "PNG error: [00][00][00][00]: invalid chunk type."},
        {"GIF", {'G', 'I', 'F', '8', '9', 'a'}, "GIF error: Wrong record type detected."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Input input(Sparse(dir / c.What, c.Head, 6 * GiB));
        const CliRun run =
            RunCliReading({"mosaic", "-", "--cell", "4", "--dab", "1,1", "-o", "-", "--type", "bmp"}, input.Get());
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err, "quilto-cli: standard input: " + c.Message + "\n");
        EXPECT_LE(input.Offset(), MiB);
    }
}

TEST(StandardInput, IsReadUpToItsCapAndAPictureThatNeedsMoreIsRefused) {
    // Pixels after 1.25 GiB, 2 GiB in the pipe: in a file they would be there.
    const Bytes headers = BitmapHeaders(5 * (1u << 28));
    std::uint64_t written = 0;
    const CliRun run = RunCli({"info", "-"}, std::string(headers.begin(), headers.end()), 2 * GiB, written);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "quilto-cli: standard input: The picture on standard input is longer than 1 GiB + 1 MiB "
                       "(1074790400 bytes), the most that is read from it.\n");
    // What went into the pipe: all that was read and what the pipe held besides.
    EXPECT_GT(written, Cap);
    EXPECT_LE(written, Cap + 2 * MiB);
    EXPECT_LE(run.PeakKb, 64 * 1024);
}
