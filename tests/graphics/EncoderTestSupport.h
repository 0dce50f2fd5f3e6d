#pragma once

#include "files/ByteSink.h"
#include "files/FileError.h"
#include "graphics/TBitmap.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// Keeps every byte written, and counts the writes.
class MemorySink : public ByteSink {
  public:
    void Write(const void* data, std::size_t size) override {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
        ++writes;
    }
    Bytes bytes;
    int writes = 0;
};

// Takes the first limit bytes, then fails the way a full disk does.
class FailingSink : public ByteSink {
  public:
    explicit FailingSink(std::size_t limitBytes) : limit(limitBytes) {}
    void Write(const void*, std::size_t size) override {
        if (size > limit - taken)
            throw FileError("Stream write error");
        taken += size;
    }
    std::size_t limit;
    std::size_t taken = 0;
};

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

inline void SetPixel(TBitmap& picture, int x, int y, Rgb c, std::uint8_t fourth = 0) {
    std::uint8_t* p = picture.ScanLine(y) + 4 * static_cast<std::size_t>(x);
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
    p[3] = fourth;
}

inline Rgb GetPixel(const TBitmap& picture, int x, int y) {
    const std::uint8_t* p = picture.PixelAddressForTests(x, y);
    return {p[2], p[1], p[0]};
}

// Random bytes everywhere, the fourth byte too, from a fixed seed: hardly
// compressible, so the output of even a small picture is large.
inline TBitmap NoisyPicture(int width, int height, std::uint32_t seed = 1) {
    TBitmap picture(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture.ScanLine(y);
        for (std::size_t i = 0; i < picture.RowBytes(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            row[i] = static_cast<std::uint8_t>(seed >> 24);
        }
    }
    return picture;
}

// Red rises to the right, blue downwards, green along the diagonal.
inline TBitmap SmoothPicture(int width, int height) {
    TBitmap picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetPixel(picture, x, y,
                     {static_cast<std::uint8_t>(x * 255 / width),
                      static_cast<std::uint8_t>((x + y) * 127 / (width + height)),
                      static_cast<std::uint8_t>(y * 255 / height)},
                     0xA5);
    return picture;
}

inline std::uint32_t BigEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

inline int LittleEndian16(const std::uint8_t* p) {
    return p[0] | p[1] << 8;
}
