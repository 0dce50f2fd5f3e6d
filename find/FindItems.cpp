#include "find/FindItems.h"

#include "find/ItemRules.h"
#include "find/PageBands.h"
#include "find/PageImage.h"
#include "find/ReadText.h"
#include "find/SecondLook.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

namespace {

// Parts of a band read again at most: a page of account numbers, each
// misread, must not take a second reading of the page.
constexpr std::size_t MaxPartsReadAgain = 16;

TRect Union(const TRect& A, const TRect& B) {
    return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right), std::max(A.Bottom, B.Bottom)};
}

// The item of Span among the words of one line (their boxes in the
// picture): the union of their boxes, grown by 2 pixels on each side and
// cut by the picture, and their texts, a space between them.
FoundItem ItemOf(const WordSpan& Span, const std::vector<const ReadWord*>& Line, const TBitmap& Picture) {
    FoundItem item{Span.Kind, Line[Span.First]->Box, {}};
    for (std::size_t i = Span.First; i <= Span.Last; ++i) {
        item.Box = Union(item.Box, Line[i]->Box);
        item.Text += (i > Span.First ? " " : "") + Line[i]->Text;
    }
    item.Box = {std::max(item.Box.Left - 2, 0), std::max(item.Box.Top - 2, 0),
                std::min(item.Box.Right + 2, Picture.Width()), std::min(item.Box.Bottom + 2, Picture.Height())};
    return item;
}

void AddItemsOfLine(const std::vector<const ReadWord*>& Line, const std::vector<FindKind>& Kinds,
                    const TBitmap& Picture, std::vector<FoundItem>& Items) {
    std::vector<std::string> texts;
    texts.reserve(Line.size());
    for (const ReadWord* word : Line)
        texts.push_back(word->Text);
    for (const WordSpan& span : FindInLine(texts, Kinds)) {
        FoundItem item = ItemOf(span, Line, Picture);
        if (!item.Box.IsEmpty() && std::find(Items.begin(), Items.end(), item) == Items.end())
            Items.push_back(std::move(item));
    }
}

// Rows Top..Bottom-1 of the picture: the picture itself (a copy shares its
// pixels) when the band is all of it, else a copy of the rows.
TBitmap BandOf(const TBitmap& Picture, const PageBand& Band) {
    if (Band.Top == 0 && Band.Bottom == Picture.Height())
        return Picture;
    TBitmap band(Picture.Width(), Band.Bottom - Band.Top);
    for (int y = Band.Top; y < Band.Bottom; ++y) {
        std::uint8_t* row = band.ScanLine(y - Band.Top);
        const std::uint8_t* from = Picture.ReadRow(y, row);
        if (from != row)
            std::copy(from, from + Picture.RowBytes(), row);
    }
    return band;
}

// The words read in a band that it keeps, added to Words: their boxes in
// the picture's pixels with their faint edges (PageImage::WithInk), their
// lines numbered after those already there.
void Keep(const std::vector<ReadWord>& Read, const PageImage& Page, const PageBand& Band,
          std::vector<ReadWord>& Words) {
    const int firstLine = Words.empty() ? 0 : Words.back().Line + 1;
    for (const ReadWord& word : Read) {
        TRect box = Page.WithInk(Page.ToPicture(word.Box));
        box.Top += Band.Top;
        box.Bottom += Band.Top;
        const int middle = (box.Top + box.Bottom) / 2;
        if (!box.IsEmpty() && middle >= Band.KeepTop && middle < Band.KeepBottom)
            Words.push_back({word.Text, box, firstLine + word.Line});
    }
}

// Reads one band and adds the words it keeps to Words, and those of the
// parts read again for IBANs (see SecondLook) to Again. Progress is told the
// rows of the band as its reading goes.
void ReadBand(const TBitmap& Picture, const PageBand& Band, int Scale, const FindOptions& Options,
              const std::function<void(int Rows)>& Progress, std::vector<ReadWord>& Words,
              std::vector<ReadWord>& Again) {
    const PageImage page(BandOf(Picture, Band), Scale);
    PartsToReadAgain parts;
    if (std::find(Options.Kinds.begin(), Options.Kinds.end(), FindKind::Iban) != Options.Kinds.end())
        parts = [&page](const std::vector<ReadWord>& Read) {
            return IbansToLookAgain(Read, page.Width(), page.Height(), MaxPartsReadAgain);
        };
    const PageText read = ReadText(
        page, Options.Languages,
        [&](int Percent) {
            Progress(Band.Top + static_cast<int>(static_cast<long long>(Band.Bottom - Band.Top) * Percent / 100));
        },
        parts, IbanCharacters);
    Keep(read.Words, page, Band, Words);
    Keep(read.Again, page, Band, Again);
}

// Whether word B, after A on their line, stands in another column: the gap
// between them is wider than twice the taller one, where words of a
// sentence or groups of a number are a space apart. The reader runs
// columns side by side into one line (a form's fields and the pane beside
// them), and a number in one is no part of a number in the other.
bool AnotherColumn(const ReadWord& A, const ReadWord& B) {
    const int height = std::max(A.Box.Bottom - A.Box.Top, B.Box.Bottom - B.Box.Top);
    return B.Box.Left - A.Box.Right > 2 * height;
}

// The items of Kinds among Words, line by line and column by column, added
// to Items.
void AddItems(const std::vector<ReadWord>& Words, const std::vector<FindKind>& Kinds, const TBitmap& Picture,
              std::vector<FoundItem>& Items) {
    std::vector<const ReadWord*> line;
    for (std::size_t i = 0; i < Words.size(); ++i) {
        line.push_back(&Words[i]);
        if (i + 1 == Words.size() || Words[i + 1].Line != Words[i].Line || AnotherColumn(Words[i], Words[i + 1])) {
            AddItemsOfLine(line, Kinds, Picture, Items);
            line.clear();
        }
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
    const ReadingPlan plan = PlanReading(Picture.Width(), Picture.Height());
    const int height = Picture.Height();
    int told = 0;
    const auto tell = [&](int Rows) {
        if (Progress && Rows > told && Rows < height) {
            told = Rows;
            Progress(Rows);
        }
    };
    std::vector<ReadWord> words;
    std::vector<ReadWord> again;
    for (const PageBand& band : plan.Bands)
        ReadBand(Picture, band, plan.Scale, Options, tell, words, again);
    AddItems(words, Options.Kinds, Picture, items);
    AddItems(again, {FindKind::Iban}, Picture, items);
    if (Progress)
        Progress(height);
    return items;
}
