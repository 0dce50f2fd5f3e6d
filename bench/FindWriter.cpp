/*
 * Composes a block of text as a list of chunks, each of which stays on one line, and passes it to
 * the scene. FindText supplies the strings and the random choices; Item and Decoy register their
 * text with the scene first and put the index they get back on its pieces, which ties the drawn
 * pixels to it. The block gathers in Chunks until Lay, or Write through it, empties the list. The
 * scene and the text source are held by reference and must outlive the writer.
 */
#include "FindWriter.h"

#include <algorithm>
#include <array>

namespace {

const std::array<const char*, 5> ItemKinds = {"email", "phone", "card", "iban", "url"};

// The label a Chinese text puts before an item of Kind.
const char* ChineseLabel(const std::string& Kind) {
    if (Kind == "email") {
        return "邮箱：";
    }
    if (Kind == "phone") {
        return "电话：";
    }
    if (Kind == "url") {
        return "网址：";
    }
    return Kind == "card" ? "卡号：" : "账号：";
}

} // namespace

FindWriter::FindWriter(FindScene& Scene, FindText& Text) : TheScene(Scene), TheText(Text) {}

// Splits Text at spaces into pieces of one chunk, so a grouped number never breaks across lines.
// Glued drops the space before the first piece only.
void FindWriter::AddPieces(FindChunk& Chunk, const std::string& Text, int Item, int Decoy, bool Glued, bool Link) {
    std::size_t at = 0;
    bool first = true;
    while (at <= Text.size()) {
        // Without a further space the piece runs to the end, and at then passes the size and ends
        // the loop. Repeated spaces give empty parts, which are skipped.
        const std::size_t space = std::min(Text.find(' ', at), Text.size());
        if (space > at) {
            Chunk.push_back({Text.substr(at, space - at), Item, Decoy, !(first && Glued), Link});
            first = false;
        }
        at = space + 1;
    }
}

void FindWriter::Words(int Count) {
    for (const std::string& word : TheText.EnglishWords(Count)) {
        Chunks.push_back({{word}});
    }
}

void FindWriter::Literal(const std::string& Words) {
    FindChunk chunk;
    AddPieces(chunk, Words, -1, -1, false, false);
    for (const FindPiece& piece : chunk) {
        // A chunk for each word lets a line break fall between them.
        Chunks.push_back({piece});
    }
}

void FindWriter::Chinese() {
    Chunks.push_back({{TheText.ChineseClause()}});
}

void FindWriter::Item(const std::string& Kind, bool InChinese) {
    std::string text;
    if (Kind == "email") {
        text = TheText.Email();
    } else if (Kind == "phone") {
        text = TheText.Phone();
    } else if (Kind == "card") {
        text = TheText.Card();
    } else if (Kind == "iban") {
        text = TheText.Iban();
    } else {
        text = TheText.Url();
    }
    // Registered before any decoration, so the recorded text has no label, bracket or punctuation.
    const int item = TheScene.AddItem(Kind, text);
    const bool linkLike = Kind == "email" || Kind == "url";
    std::string before;
    std::string after;
    if (InChinese && TheText.Chance(40)) {
        before = TheText.Chance(60) ? ChineseLabel(Kind) : TheText.ChineseClause();
    } else if (linkLike && TheText.Chance(25)) {
        before = TheText.Chance(50) ? "<" : "(";
        after = before == "<" ? ">" : ")";
    }
    if (TheText.Chance(35)) {
        // Added after a closing bracket if there is one, as in "<name@host>,".
        after += InChinese ? TheText.Pick({"，", "。", "；"}) : TheText.Pick({",", ".", ";", ":", "!", "?"});
    }
    FindChunk chunk;
    if (!before.empty()) {
        chunk.push_back({before});
    }
    // One draw decides the link colour for the whole item.
    AddPieces(chunk, text, item, -1, !before.empty(), linkLike && TheText.Chance(30));
    if (!after.empty()) {
        // With both indexes at -1, these marks belong to no item, though they touch it.
        chunk.push_back({after, -1, -1, false});
    }
    Chunks.push_back(chunk);
}

void FindWriter::Decoy(bool InChinese, const std::string& Kind) {
    std::string kind = Kind;
    // The call writes the kind it chose into this copy, which the test below and AddDecoy rely on.
    const std::string text = TheText.Decoy(kind);
    if (kind == "order") {
        Literal(InChinese ? "订单号" : "order");
    }
    FindChunk chunk;
    AddPieces(chunk, text, -1, TheScene.AddDecoy(kind, text), false, false);
    if (TheText.Chance(30)) {
        chunk.push_back({InChinese ? "，" : ",", -1, -1, false});
    }
    Chunks.push_back(chunk);
}

void FindWriter::Sentence(bool InChinese) {
    if (InChinese) {
        Chinese();
    } else {
        Words(1 + TheText.Below(5));
    }
    if (TheText.Chance(75)) {
        // Each of the five kinds comes up in 15 of 100 sentences on average.
        Item(ItemKinds[static_cast<std::size_t>(TheText.Below(static_cast<int>(ItemKinds.size())))], InChinese);
    } else {
        Decoy(InChinese);
    }
    if (InChinese) {
        Chinese();
    } else {
        Words(1 + TheText.Below(5));
    }
}

FindLayout FindWriter::Lay(const QFont& Font, int X, int Y, int Width) {
    FindLayout layout = FindScene::Lay(Chunks, Font, X, Y, Width);
    Chunks.clear();
    return layout;
}

int FindWriter::Write(const QFont& Font, const QColor& Colour, int X, int Y, int Width) {
    const FindLayout layout = Lay(Font, X, Y, Width);
    TheScene.Draw(layout, Colour);
    // QRect's bottom is the last row inside, so this is the first free row: top 10 and height 20
    // give 30.
    return layout.Bounds.bottom() + 1;
}

QFont FindFont(bool InChinese, int Pixels) {
    QFont font(InChinese ? "Noto Sans CJK SC" : "DejaVu Sans");
    font.setPixelSize(Pixels);
    return font;
}
