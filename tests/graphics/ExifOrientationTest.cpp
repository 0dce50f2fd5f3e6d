// JPEG files stored sideways or mirrored, with an Exif orientation tag: the
// decoder hands them over upright; a damaged or foreign APP1 segment, and any
// other format, change nothing.

#include "tests/graphics/DecoderFixtures.h"

#include "graphics/ExifOrientation.h"
#include "graphics/JpegCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// One directory entry as Exif() writes it. Value is cut to 16 bits there, even when Type says the
// value is wider.
struct Entry {
    unsigned Tag, Type, Count, Value;
};

// Appends the low bytes of Value in the given order: 0x0112 in 2 bytes gives 01 12 big-endian and
// 12 01 little-endian. The parameter Bytes is a count and hides the type of that name inside the
// function.
void Put(Bytes& Out, unsigned Value, int Bytes, bool BigEndian) {
    for (int i = 0; i < Bytes; ++i) {
        const int shift = 8 * (BigEndian ? Bytes - 1 - i : i);
        Out.push_back(static_cast<std::uint8_t>(Value >> shift));
    }
}

// An Exif APP1 payload whose first directory, at directoryOffset in the TIFF
// block, holds entries (declaredEntries of them by its count field when set).
Bytes Exif(bool BigEndian, const std::vector<Entry>& Entries, unsigned DirectoryOffset = 8, int DeclaredEntries = -1) {
    Bytes out = {'E', 'x', 'i', 'f', 0, 0};
    out.push_back(BigEndian ? 'M' : 'I');
    out.push_back(BigEndian ? 'M' : 'I');
    Put(out, 42, 2, BigEndian);
    // Offsets count from the byte-order mark, not from the "Exif" prefix. The directory is written
    // right behind this field, at 2 + 2 + 4 = 8, so any other DirectoryOffset points away from it.
    Put(out, DirectoryOffset, 4, BigEndian);
    Put(out, DeclaredEntries < 0 ? static_cast<unsigned>(Entries.size()) : static_cast<unsigned>(DeclaredEntries), 2,
        BigEndian);
    for (const Entry& e : Entries) {
        Put(out, e.Tag, 2, BigEndian);
        Put(out, e.Type, 2, BigEndian);
        Put(out, e.Count, 4, BigEndian);
        // A 16-bit value sits in the first half of the 4-byte value field, in both byte orders.
        // Big-endian 6 must be 00 06 00 00; written as one 4-byte number it would be 00 00 00 06
        // and read as 0.
        Put(out, e.Value, 2, BigEndian);
        Put(out, 0, 2, BigEndian);
    }
    Put(out, 0, 4, BigEndian); // no next directory
    return out;
}

Bytes Tag(unsigned Orientation, bool BigEndian = false) {
    // The orientation entry stands between two others, in rising tag order, so a reader has to
    // step over the first one to find it.
    return Exif(BigEndian, {{0x010F, 2, 1, 0}, {0x0112, 3, 1, Orientation}, {0x0131, 2, 1, 0}});
}

int OrientationOf(const Bytes& Payload) {
    // A buffer of exactly the payload's size, so that the sanitizers see any
    // read past it.
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[Payload.size() + (Payload.empty() ? 1 : 0)]);
    std::copy(Payload.begin(), Payload.end(), copy.get());
    return ExifOrientation(copy.get(), Payload.size());
}

// The stored picture: 3 x 2 flat blocks of 16 pixels, A B C over D E F.
constexpr int Block = 16;
// Any two of these differ by 255 in at least one channel, so the tolerance of 24 in Blocks()
// cannot match two letters.
const std::uint32_t Colours[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};

Bytes StoredSamples() {
    Bytes samples;
    for (int y = 0; y < 2 * Block; ++y)
        for (int x = 0; x < 3 * Block; ++x) {
            // The pixel at x 20, y 17 lies in block row 1, column 1, so it takes index 1 * 3 + 1 =
            // 4, the letter E.
            const std::uint32_t c = Colours[(y / Block) * 3 + x / Block];
            samples.insert(samples.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
        }
    return samples;
}

// The blocks of the upright picture, row by row, as letters of the stored ones.
std::string Blocks(const TBitmap& Picture) {
    std::string layout;
    for (int by = 0; by < Picture.Height() / Block; ++by) {
        if (by > 0)
            layout += '/';
        for (int bx = 0; bx < Picture.Width() / Block; ++bx) {
            // Reads the middle of the block, 8 pixels from its edges, where JPEG loss does not mix
            // in the neighbouring colour. Block column 1 is read at x = 24.
            const std::uint32_t p = Pixel(Picture, bx * Block + Block / 2, by * Block + Block / 2) & 0xFFFFFF;
            char letter = '?';
            for (int i = 0; i < 6; ++i) {
                auto near = [&](int Shift) {
                    return std::abs(int(p >> Shift & 255) - int(Colours[i] >> Shift & 255)) < 24;
                };
                if (near(0) && near(8) && near(16))
                    letter = static_cast<char>('A' + i);
            }
            layout += letter;
        }
    }
    return layout;
}

TEST(ExifOrientation, JpegComesOutUprightForEachTagAndUnchangedWithoutAUsableOne) {
    struct Case {
        std::string Name;
        Bytes App1;
        std::string Upright;
    };
    // Slashes separate rows. Tags 5 to 8 swap the sides, so 48 x 32 stored becomes 32 x 48 and
    // three rows of two letters. For tag 6 the left column, read upwards as D then A, becomes the
    // top row.
    const Case cases[] = {
        {"no APP1", {}, "ABC/DEF"},
        {"1", Tag(1), "ABC/DEF"},
        {"2 mirrored", Tag(2, true), "CBA/FED"},
        {"3 half turn", Tag(3), "FED/CBA"},
        {"4 upside down mirrored", Tag(4, true), "DEF/ABC"},
        {"5 transposed", Tag(5), "AD/BE/CF"},
        {"6 quarter clockwise", Tag(6, true), "DA/EB/FC"},
        {"7 transversed", Tag(7), "FC/EB/DA"},
        {"8 quarter anticlockwise", Tag(8, true), "CF/BE/AD"},
        {"directory past the end", Exif(false, {{0x0112, 3, 1, 6}}, 4000), "ABC/DEF"},
        {"XMP, not Exif", {'h', 't', 't', 'p', ':', '/', '/', 0, 6, 6, 6}, "ABC/DEF"},
    };
    for (const Case& c : cases) {
        const Bytes jpeg = MakeJpeg({3 * Block, 2 * Block, 3, StoredSamples(), false, 100}, c.App1);
        TJPEGImage header;
        header.LoadFromMemory(jpeg);
        const TBitmap picture = Decode(PictureKind::Jpeg, jpeg);
        EXPECT_EQ(Blocks(picture), c.Upright) << c.Name;
        // The size reported by TJPEGImage must already be the upright one, so for tags 5 to 8 it
        // has to be swapped just as in the decoded picture.
        EXPECT_EQ(header.Width(), picture.Width()) << c.Name;
        EXPECT_EQ(header.Height(), picture.Height()) << c.Name;
    }
}

TEST(ExifOrientation, DamagedOrOddSegmentsReadAsNoTag) {
    Bytes wrongMagic = Tag(6);
    // Bytes 0 to 5 are the prefix, 6 and 7 the byte order, 8 and 9 the magic. Little-endian 42 has
    // its low byte at 8; changing byte 7 below gives the mark "IM".
    wrongMagic[8] = 43;
    Bytes wrongOrder = Tag(6);
    wrongOrder[7] = 'M';
    struct Case {
        std::string Name;
        Bytes Payload;
        int Orientation;
    };
    // 1 is the answer for no usable tag, the same as for a picture stored upright. The offset
    // 0xFFFFFFF0 lies so near the top of 32 bits that adding a directory's size to it could wrap
    // round to a small number and seem to fit.
    const Case cases[] = {
        {"little-endian", Tag(6), 6},
        {"big-endian", Tag(8, true), 8},
        {"empty", {}, 1},
        {"just the name", {'E', 'x', 'i', 'f', 0, 0}, 1},
        {"not Exif", {'E', 'x', 'i', 'x', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0}, 1},
        {"byte order II/MM mixed", wrongOrder, 1},
        {"magic not 42", wrongMagic, 1},
        {"directory past the end", Exif(false, {{0x0112, 3, 1, 6}}, 0xFFFFFFF0u), 1},
        {"more entries claimed than held", Exif(true, {{0x010F, 2, 1, 0}}, 8, 0xFFFF), 1},
        {"tag as a LONG", Exif(false, {{0x0112, 4, 1, 6}}), 1},
        {"two values", Exif(false, {{0x0112, 3, 2, 6}}), 1},
        {"value 0", Tag(0), 1},
        {"value 9", Tag(9), 1},
        {"no orientation tag", Exif(false, {{0x010F, 2, 1, 6}}), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrientationOf(c.Payload), c.Orientation) << c.Name;

    // Cut anywhere: the tag is found only once its whole entry is there.
    const Bytes whole = Tag(6);
    // Prefix 6, TIFF header 8, entry count 2 and two entries of 12 make 40. The last two bytes of
    // the orientation entry are padding, so the tag is expected from size 38 on, and 1 for
    // anything shorter.
    const std::size_t entryEnd = 6 + 8 + 2 + 2 * 12;
    for (std::size_t size = 0; size < whole.size(); ++size)
        EXPECT_EQ(OrientationOf(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size))),
                  size >= entryEnd - 2 ? 6 : 1)
            << size;
}

TEST(ExifOrientation, PngWithAnExifChunkIsNotTurned) {
    PngLayout layout;
    layout.Width = 3;
    layout.Height = 2;
    layout.ColorType = 2;
    layout.Rows = {{255, 0, 0, 0, 255, 0, 0, 0, 255}, {9, 9, 9, 8, 8, 8, 7, 7, 7}};
    Bytes png = MakePng(layout);
    const Bytes payload = Tag(6, true);
    Bytes chunk;
    // A PNG chunk holds the bare TIFF block, so the 6-byte prefix is left out of both length and
    // data. Chunk lengths are big-endian whatever order the Exif data uses.
    Put(chunk, static_cast<unsigned>(payload.size() - 6), 4, true);
    chunk.insert(chunk.end(), {'e', 'X', 'I', 'f'});
    chunk.insert(chunk.end(), payload.begin() + 6, payload.end());
    // Room for the checksum, which FixPngCrc fills in once the chunk is in place.
    Put(chunk, 0, 4, true);
    // The signature takes 8 bytes and the IHDR chunk 25: length 4, name 4, data 13, checksum 4.
    const std::size_t afterHeader = 8 + 25;
    png.insert(png.begin() + afterHeader, chunk.begin(), chunk.end());
    FixPngCrc(png, afterHeader);
    const TBitmap picture = Decode(PictureKind::Png, png);
    // Obeying tag 6 would give a picture 2 wide and 3 high, so the width alone shows a turn.
    ASSERT_EQ(picture.Width(), 3);
    EXPECT_EQ(Pixel(picture, 2, 0), 0x0000FFu);
    EXPECT_EQ(Pixel(picture, 0, 1), 0x090909u);
}

} // namespace
