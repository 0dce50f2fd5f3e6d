#pragma once

#include "document/MosaicBrush.h"
#include "graphics/TBitmap.h"

#include <QImage>

#include <string>

// A small picture of text for the finder's tests, drawn with Qt's painter in
// the fonts the system has (DejaVu Sans, Noto Sans CJK SC), anti-aliased as
// a screenshot is: dark text on white, or light text on a dark theme.
class TextPicture {
  public:
    TextPicture(int Width, int Height, bool Dark);

    // What Write drew: the box of every pixel it changed, and the x where
    // the next text may follow.
    struct Written {
        TRect Ink;
        int End = 0;
    };
    // Draws Text (UTF-8) with its baseline at Y from X, PixelSize pixels
    // high, in Family.
    Written Write(int X, int Y, const std::string& Text, int PixelSize, const char* Family = "DejaVu Sans");

    // The picture as the program holds it (fourth byte 0).
    TBitmap Bitmap() const;

  private:
    QImage Image;
    bool DarkTheme;
};

// True when Outer holds every pixel of Inner.
bool Contains(const TRect& Outer, const TRect& Inner);
// True when A and B share a pixel.
bool Overlap(const TRect& A, const TRect& B);
