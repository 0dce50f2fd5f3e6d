#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <string>
#include <vector>

// One piece of text drawn on its own: a word, or the part of a word before,
// inside or after a planted item or a decoy.
struct FindPiece {
    std::string Text;
    // The planted item or decoy the piece belongs to (FindScene's indexes),
    // or -1.
    int Item = -1;
    int Decoy = -1;
    // A space before the piece: it starts a word.
    bool SpaceBefore = true;
    // Drawn in the theme's colour of links.
    bool Link = false;
};

// Pieces that stay on one line together.
using FindChunk = std::vector<FindPiece>;

// Pixels of one row, [X, X + Length), in picture coordinates.
struct FindRun {
    int Y = 0;
    int X = 0;
    int Length = 0;
};

// A planted item, a decoy or a word as drawn: its kind, its text and every
// pixel its own drawing changed.
struct FindMark {
    std::string Kind;
    std::string Text;
    std::vector<FindRun> Runs;
};

// A piece placed: the left end of its baseline.
struct FindPlaced {
    FindPiece Piece;
    QPoint At;
    bool StartsWord = true;
};

// Chunks laid out in lines: the pieces in drawing order, the font they
// take, and the rectangle their lines' advances and heights fill.
struct FindLayout {
    std::vector<FindPlaced> Pieces;
    QFont Font;
    QRect Bounds;
};

// A screenshot-like picture being drawn, and the truth about it: each piece
// of text is drawn alone on a clear layer and laid over the picture, so that
// the layer's pixels that are not clear are exactly the pixels the piece
// changed, and these are kept for its item, its decoy and its word.
class FindScene {
  public:
    FindScene(int Width, int Height, const QColor& Background, const QColor& Link);

    int Width() const { return Image.width(); }
    int Height() const { return Image.height(); }

    // A planted item of Kind ("email", "phone", "card", "iban", "url") or a
    // decoy of Kind; returns the index pieces name it by.
    int AddItem(const std::string& Kind, const std::string& Text);
    int AddDecoy(const std::string& Kind, const std::string& Text);

    // Lays Chunks out in lines of at most Width pixels from the top left
    // (X, Y), breaking between chunks only (a chunk wider than Width has a
    // line of its own), each line the font's height plus a fifth of it.
    static FindLayout Lay(const std::vector<FindChunk>& Chunks, const QFont& Font, int X, int Y, int Width);
    // Draws Layout in Colour (pieces marked Link in the link colour when
    // Links, as on the page's own background) and records the pixels of each
    // piece.
    void Draw(const FindLayout& Layout, const QColor& Colour, bool Links = true);
    // A filled rectangle with corners of Radius, drawn under the text to
    // come; it is no item and no word.
    void Fill(const QRect& Area, const QColor& Colour, int Radius = 0);

    // Writes the picture as PNG to PngPath and the truth as JSON to
    // TruthPath: size, Layout and Theme names, and for every item, decoy and
    // word its kind, text, box and pixel runs (flat: y, x, length, ...).
    // Returns false when a file could not be written.
    // True when no piece reached past the picture's edge and every item and
    // decoy has pixels: the truth is whole.
    bool Complete() const;

    bool Save(const std::string& PngPath, const std::string& TruthPath, const std::string& Layout,
              const std::string& Theme) const;

  private:
    std::vector<FindRun> DrawPiece(const FindPiece& Piece, const QFont& Font, QPoint At, const QColor& Colour,
                                   bool Links);

    QImage Image;
    QColor LinkColour;
    bool Clipped = false;
    std::vector<FindMark> Items;
    std::vector<FindMark> Decoys;
    std::vector<FindMark> Words;
};
