/*
 * Paints a picture and records which pixels each word, item and decoy took. AddItem and AddDecoy
 * hand out indices that the pieces carry; Lay places chunks in lines without painting; Draw paints
 * the pieces and files their runs under those indices. Each piece is first drawn on a clear layer
 * of its own, so its pixels are known whatever lies behind it. Complete tells whether the marks
 * can be relied on and is asked before Save.
 */
#include "FindScene.h"

#include <QFile>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <algorithm>
#include <climits>

namespace {

// The width of Chunk's pieces, with the space before its first piece when
// Leading and before every later piece that asks for one.
int ChunkWidth(const FindChunk& Chunk, const QFontMetrics& Metrics, bool Leading) {
    // Adds up the same advances as Lay, piece by piece; if the two differed, lines would break at
    // the wrong place.
    int width = 0;
    for (std::size_t i = 0; i < Chunk.size(); ++i) {
        if (Chunk[i].SpaceBefore && (i > 0 || Leading)) {
            width += Metrics.horizontalAdvance(QLatin1Char(' '));
        }
        width += Metrics.horizontalAdvance(QString::fromStdString(Chunk[i].Text));
    }
    return width;
}

// The rows of Layer whose pixels are not clear, moved by Offset.
std::vector<FindRun> Runs(const QImage& Layer, QPoint Offset) {
    std::vector<FindRun> runs;
    for (int y = 0; y < Layer.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(Layer.constScanLine(y));
        int start = -1;
        // Goes one step past the last pixel so that a run touching the right edge is closed too:
        // in a row 6 wide with 3 to 5 drawn, x = 6 stores start 3, length 3. The width test in
        // drawn comes first and keeps row[x] in range.
        for (int x = 0; x <= Layer.width(); ++x) {
            const bool drawn = x < Layer.width() && qAlpha(row[x]) != 0;
            if (drawn && start < 0) {
                start = x;
            } else if (!drawn && start >= 0) {
                runs.push_back({y + Offset.y(), start + Offset.x(), x - start});
                start = -1;
            }
        }
    }
    return runs;
}

// Left, top, width and height of the smallest box around the runs. Runs at y 10, x 5, length 3 and
// y 11, x 4, length 2 give 4, 10, 4, 2.
QJsonArray Box(const std::vector<FindRun>& Runs) {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (const FindRun& run : Runs) {
        left = std::min(left, run.X);
        right = std::max(right, run.X + run.Length);
        top = std::min(top, run.Y);
        bottom = std::max(bottom, run.Y + 1);
    }
    // Without runs the limits are still INT_MAX and INT_MIN, and subtracting them would overflow.
    if (Runs.empty()) {
        return {0, 0, 0, 0};
    }
    return {left, top, right - left, bottom - top};
}

QJsonArray Marks(const std::vector<FindMark>& Marks) {
    QJsonArray marks;
    for (const FindMark& mark : Marks) {
        QJsonArray runs;
        for (const FindRun& run : mark.Runs) {
            // The runs go into one flat array of y, x and length, so a reader takes three numbers
            // at a time.
            runs.append(run.Y);
            runs.append(run.X);
            runs.append(run.Length);
        }
        marks.append(QJsonObject{{"kind", QString::fromStdString(mark.Kind)},
                                 {"text", QString::fromStdString(mark.Text)},
                                 {"box", Box(mark.Runs)},
                                 {"runs", runs}});
    }
    return marks;
}

} // namespace

FindScene::FindScene(int Width, int Height, const QColor& Background, const QColor& Link)
    : Image(Width, Height, QImage::Format_RGB32), LinkColour(Link) {
    // A new QImage holds undefined pixels until it is filled.
    Image.fill(Background);
}

// The index stays valid as Items grows, where a pointer might not. The runs stay empty until Draw
// meets a piece with this index.
int FindScene::AddItem(const std::string& Kind, const std::string& Text) {
    Items.push_back({Kind, Text, {}});
    return static_cast<int>(Items.size()) - 1;
}

int FindScene::AddDecoy(const std::string& Kind, const std::string& Text) {
    Decoys.push_back({Kind, Text, {}});
    return static_cast<int>(Decoys.size()) - 1;
}

FindLayout FindScene::Lay(const std::vector<FindChunk>& Chunks, const QFont& Font, int X, int Y, int Width) {
    const QFontMetrics metrics(Font);
    // A fifth of the font height is added between lines, rounded down: 20 gives 24, 19 gives 22.
    const int lineHeight = metrics.height() + metrics.height() / 5;
    FindLayout layout{{}, Font, QRect(X, Y, 0, lineHeight)};
    int x = X;
    int baseline = Y + metrics.ascent();
    for (const FindChunk& chunk : Chunks) {
        const bool lineStart = x == X;
        // A chunk moves to the next line whole. One that is alone on its line stays there even
        // when it is wider than Width, as a break would only leave an empty line.
        if (!lineStart && x + ChunkWidth(chunk, metrics, true) > X + Width) {
            x = X;
            baseline += lineHeight;
        }
        for (std::size_t i = 0; i < chunk.size(); ++i) {
            // A piece with no space before it continues the word of the piece before, unless a
            // line break parts them.
            const bool startsWord = chunk[i].SpaceBefore || x == X;
            if (chunk[i].SpaceBefore && x != X) {
                x += metrics.horizontalAdvance(QLatin1Char(' '));
            }
            layout.Pieces.push_back({chunk[i], QPoint(x, baseline), startsWord});
            x += metrics.horizontalAdvance(QString::fromStdString(chunk[i].Text));
            // QRect's right is its last column, hence x - 1; the width then comes to x - X for the
            // longest line.
            layout.Bounds.setRight(std::max(layout.Bounds.right(), x - 1));
        }
    }
    layout.Bounds.setBottom(baseline - metrics.ascent() + lineHeight - 1);
    return layout;
}

std::vector<FindRun> FindScene::DrawPiece(const FindPiece& Piece, const QFont& Font, QPoint At, const QColor& Colour,
                                          bool Links) {
    const QFontMetrics metrics(Font);
    const QString text = QString::fromStdString(Piece.Text);
    // Glyphs can reach beyond their advance and height; without this margin the layer would cut
    // them and the runs would miss pixels. Height 20 gives 12.
    const int pad = metrics.height() / 2 + 2;
    QImage layer(metrics.horizontalAdvance(text) + 2 * pad, metrics.height() + 2 * pad,
                 QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        // The block ends this painter before the layer is read and drawn onto the picture.
        QPainter painter(&layer);
        painter.setFont(Font);
        painter.setPen(Piece.Link && Links ? LinkColour : Colour);
        painter.drawText(QPoint(pad, pad + metrics.ascent()), text);
    }
    // Puts the layer's baseline point (pad, pad + ascent) exactly on At.
    const QPoint offset(At.x() - pad, At.y() - metrics.ascent() - pad);
    QPainter painter(&Image);
    painter.drawImage(offset, layer);
    std::vector<FindRun> runs = Runs(layer, offset);
    const QRect inside = Image.rect();
    // A run lies in one row, so testing its two ends is enough. A run that is partly outside is
    // dropped whole, and Clipped then stays set for good.
    const auto outside = std::erase_if(runs, [&](const FindRun& Run) {
        return !inside.contains(Run.X, Run.Y) || !inside.contains(Run.X + Run.Length - 1, Run.Y);
    });
    Clipped = Clipped || outside > 0;
    return runs;
}

void FindScene::Draw(const FindLayout& Layout, const QColor& Colour, bool Links) {
    for (const FindPlaced& placed : Layout.Pieces) {
        const std::vector<FindRun> runs = DrawPiece(placed.Piece, Layout.Font, placed.At, Colour, Links);
        // The second test makes sure there is a word for back() to return.
        if (placed.StartsWord || Words.empty()) {
            Words.push_back({"word", "", {}});
        }
        Words.back().Text += placed.Piece.Text;
        Words.back().Runs.insert(Words.back().Runs.end(), runs.begin(), runs.end());
        if (placed.Piece.Item >= 0) {
            // An item may consist of several pieces, even on different lines; the runs of all of
            // them gather here.
            auto& item = Items[static_cast<std::size_t>(placed.Piece.Item)].Runs;
            item.insert(item.end(), runs.begin(), runs.end());
        }
        if (placed.Piece.Decoy >= 0) {
            auto& decoy = Decoys[static_cast<std::size_t>(placed.Piece.Decoy)].Runs;
            decoy.insert(decoy.end(), runs.begin(), runs.end());
        }
    }
}

void FindScene::Fill(const QRect& Area, const QColor& Colour, int Radius) {
    QPainter painter(&Image);
    painter.setRenderHint(QPainter::Antialiasing, Radius > 0);
    // A pen would draw an outline around the area and make it larger.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Colour);
    painter.drawRoundedRect(Area, Radius, Radius);
}

// An item or decoy without runs was added but never drawn, or left no pixel inside the picture.
bool FindScene::Complete() const {
    const auto empty = [](const FindMark& Mark) { return Mark.Runs.empty(); };
    return !Clipped && std::none_of(Items.begin(), Items.end(), empty) &&
           std::none_of(Decoys.begin(), Decoys.end(), empty);
}

bool FindScene::Save(const std::string& PngPath, const std::string& TruthPath, const std::string& Layout,
                     const std::string& Theme) const {
    if (!Image.save(QString::fromStdString(PngPath), "PNG")) {
        return false;
    }
    const QJsonObject truth{{"width", Image.width()},
                            {"height", Image.height()},
                            {"layout", QString::fromStdString(Layout)},
                            {"theme", QString::fromStdString(Theme)},
                            {"items", Marks(Items)},
                            {"decoys", Marks(Decoys)},
                            {"words", Marks(Words)}};
    QFile file(QString::fromStdString(TruthPath));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    const QByteArray bytes = QJsonDocument(truth).toJson(QJsonDocument::Compact);
    // write may only fill the file's buffer, so an error such as a full disk can first show in
    // flush.
    return file.write(bytes) == bytes.size() && file.flush();
}
