#include "find/FindItems.h"

#include "find/ItemRules.h"
#include "find/PageImage.h"
#include "find/ReadText.h"

#include <algorithm>

namespace {

// How many times the picture is enlarged before it is read: small interface
// text is read far better at twice its size; less where the page would pass
// the reader's limits.
int ScaleFor(const TBitmap& Picture) {
    int scale = 2;
    while (scale > 1 && (Picture.Width() > PageImage::MaxSide / scale || Picture.Height() > PageImage::MaxSide / scale))
        --scale;
    return scale;
}

TRect Union(const TRect& A, const TRect& B) {
    return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right), std::max(A.Bottom, B.Bottom)};
}

// The item of Span among the words of one line: the union of their boxes
// in the picture (with the faint edges of their glyphs, see
// PageImage::WithInk), grown by 2 pixels on each side and cut by the picture,
// and their texts, a space between them.
FoundItem ItemOf(const WordSpan& Span, const std::vector<const ReadWord*>& Line, const PageImage& Page,
                 const TBitmap& Picture) {
    FoundItem item{Span.Kind, Page.WithInk(Page.ToPicture(Line[Span.First]->Box)), {}};
    for (std::size_t i = Span.First; i <= Span.Last; ++i) {
        item.Box = Union(item.Box, Page.WithInk(Page.ToPicture(Line[i]->Box)));
        item.Text += (i > Span.First ? " " : "") + Line[i]->Text;
    }
    item.Box = {std::max(item.Box.Left - 2, 0), std::max(item.Box.Top - 2, 0),
                std::min(item.Box.Right + 2, Picture.Width()), std::min(item.Box.Bottom + 2, Picture.Height())};
    return item;
}

void AddItemsOfLine(const std::vector<const ReadWord*>& Line, const std::vector<FindKind>& Kinds, const PageImage& Page,
                    const TBitmap& Picture, std::vector<FoundItem>& Items) {
    std::vector<std::string> texts;
    texts.reserve(Line.size());
    for (const ReadWord* word : Line)
        texts.push_back(word->Text);
    for (const WordSpan& span : FindInLine(texts, Kinds)) {
        FoundItem item = ItemOf(span, Line, Page, Picture);
        if (!item.Box.IsEmpty() && std::find(Items.begin(), Items.end(), item) == Items.end())
            Items.push_back(std::move(item));
    }
}

} // namespace

std::vector<FoundItem> FindItems(const TBitmap& Picture, const FindOptions& Options, const RowProgress& Progress) {
    std::vector<FoundItem> items;
    if (Options.Kinds.empty() || Picture.Empty()) {
        if (Progress && !Picture.Empty())
            Progress(Picture.Height());
        return items;
    }
    const PageImage page(Picture, ScaleFor(Picture));
    const int height = Picture.Height();
    int told = 0;
    const std::vector<ReadWord> words = ReadText(page, Options.Languages, [&](int Percent) {
        const int rows = static_cast<int>(static_cast<long long>(height) * Percent / 100);
        if (Progress && rows > told && rows < height) {
            told = rows;
            Progress(rows);
        }
    });
    std::vector<const ReadWord*> line;
    for (std::size_t i = 0; i < words.size(); ++i) {
        line.push_back(&words[i]);
        if (i + 1 == words.size() || words[i + 1].Line != words[i].Line) {
            AddItemsOfLine(line, Options.Kinds, page, Picture, items);
            line.clear();
        }
    }
    if (Progress)
        Progress(height);
    return items;
}
