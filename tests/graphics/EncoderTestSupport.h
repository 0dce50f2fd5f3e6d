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
    void Write(const void* Data, std::size_t Size) override {
        const auto* p = static_cast<const std::uint8_t*>(Data);
        Written.insert(Written.end(), p, p + Size);
        ++Writes;
    }
    Bytes Written;
    int Writes = 0;
};

// Takes the first limit bytes, then fails the way a full disk does.
class FailingSink : public ByteSink {
  public:
    explicit FailingSink(std::size_t LimitBytes) : Limit(LimitBytes) {}
    void Write(const void*, std::size_t Size) override {
        if (Size > Limit - Taken)
            throw FileError("Stream write error");
        Taken += Size;
    }
    std::size_t Limit;
    std::size_t Taken = 0;
};

struct Rgb {
    std::uint8_t R, G, B;
    bool operator==(const Rgb&) const = default;
};

inline void SetPixel(TBitmap& Picture, int X, int Y, Rgb C, std::uint8_t Fourth = 0) {
    std::uint8_t* p = Picture.ScanLine(Y) + 4 * static_cast<std::size_t>(X);
    p[0] = C.B;
    p[1] = C.G;
    p[2] = C.R;
    p[3] = Fourth;
}

inline Rgb GetPixel(const TBitmap& Picture, int X, int Y) {
    const std::uint8_t* p = Picture.PixelAddressForTests(X, Y);
    return {p[2], p[1], p[0]};
}

// Random bytes everywhere, the fourth byte too, from a fixed seed: hardly
// compressible, so the output of even a small picture is large.
inline TBitmap NoisyPicture(int Width, int Height, std::uint32_t Seed = 1) {
    TBitmap picture(Width, Height);
    for (int y = 0; y < Height; ++y) {
        std::uint8_t* row = picture.ScanLine(y);
        for (std::size_t i = 0; i < picture.RowBytes(); ++i) {
            Seed = Seed * 1664525u + 1013904223u;
            row[i] = static_cast<std::uint8_t>(Seed >> 24);
        }
    }
    return picture;
}

// Red rises to the right, blue downwards, green along the diagonal.
inline TBitmap SmoothPicture(int Width, int Height) {
    TBitmap picture(Width, Height);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            SetPixel(picture, x, y,
                     {static_cast<std::uint8_t>(x * 255 / Width),
                      static_cast<std::uint8_t>((x + y) * 127 / (Width + Height)),
                      static_cast<std::uint8_t>(y * 255 / Height)},
                     0xA5);
    return picture;
}

inline std::uint32_t BigEndian32(const std::uint8_t* P) {
    return std::uint32_t{P[0]} << 24 | std::uint32_t{P[1]} << 16 | std::uint32_t{P[2]} << 8 | P[3];
}

inline int LittleEndian16(const std::uint8_t* P) {
    return P[0] | P[1] << 8;
}
