#pragma once

#include "FindScene.h"
#include "FindText.h"

#include <QColor>
#include <QFont>

#include <string>
#include <vector>

// Builds the text of a block (words, planted items with the punctuation
// people put around them, decoys) as chunks, then lays it out and draws it
// on the scene. Each call adds to the block; Lay and Write take the block
// and start a new one.
class FindWriter {
  public:
    FindWriter(FindScene& Scene, FindText& Text);

    FindScene& Scene() { return TheScene; }
    FindText& Text() { return TheText; }

    // Count ordinary English words.
    void Words(int Count);
    // Words as given, split at spaces (labels such as "Subject:").
    void Literal(const std::string& Words);
    // A Chinese clause.
    void Chinese();
    // A planted item of Kind, the text made for it: alone, in angle brackets
    // or brackets, followed by punctuation, or in Chinese text right after a
    // label or a clause with no space between.
    void Item(const std::string& Kind, bool InChinese);
    // A decoy: a date, time, price, order number or short number; of Kind
    // when it names one (FindText::Decoy).
    void Decoy(bool InChinese, const std::string& Kind = "");
    // A sentence: words or a Chinese clause, an item of a kind chosen at
    // random (a decoy at times), more words.
    void Sentence(bool InChinese);

    // The block laid out from (X, Y) within Width (FindScene::Lay).
    FindLayout Lay(const QFont& Font, int X, int Y, int Width);
    // The block laid out and drawn in Colour; returns the bottom of its
    // lines.
    int Write(const QFont& Font, const QColor& Colour, int X, int Y, int Width);

  private:
    void AddPieces(FindChunk& Chunk, const std::string& Text, int Item, int Decoy, bool Glued, bool Link);

    FindScene& TheScene;
    FindText& TheText;
    std::vector<FindChunk> Chunks;
};

// DejaVu Sans (InChinese false) or Noto Sans CJK SC at Pixels pixels.
QFont FindFont(bool InChinese, int Pixels);
