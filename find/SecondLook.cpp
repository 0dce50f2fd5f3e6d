/*
 * Picks the stretches of a page that resemble a misread IBAN and returns their boxes. Words are
 * gathered line by line; LineRuns sets aside those already in a found item, joins the rest into
 * runs, and boxes the runs that LooksLikeIban accepts.
 */
#include "find/SecondLook.h"

#include "find/ItemRules.h"

#include <algorithm>
#include <string>
#include <string_view>

const char* const IbanCharacters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ .,;:";

namespace {

bool IsDigit(char C) {
    return C >= '0' && C <= '9';
}

bool IsAsciiLetter(char C) {
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
}

bool HasDigit(std::string_view Text) {
    return std::any_of(Text.begin(), Text.end(), IsDigit);
}

// A bank code of letters or a group misread as letters ("RIRF", "XYO|",
// "me"): up to four characters of ASCII, a letter among them, no digit.
bool IsShortWord(std::string_view Text) {
    return !Text.empty() && Text.size() <= 4 && !HasDigit(Text) &&
           std::any_of(Text.begin(), Text.end(), IsAsciiLetter) &&
           std::all_of(Text.begin(), Text.end(), [](char C) { return static_cast<unsigned char>(C) < 0x80; });
}

// Whether the run's text looks like an IBAN misread: see IbansToLookAgain.
bool LooksLikeIban(std::string_view Text) {
    // Characters are counted as bytes, so a mark such as "£" takes two of the first four places.
    // "BE32 7068 8213 me" just passes, with 14 letters and digits, 10 of them digits.
    int seen = 0;
    int alnum = 0;
    int digits = 0;
    bool markOrLetter = false;
    for (const char c : Text) {
        if (c == ' ')
            continue;
        markOrLetter = markOrLetter || (seen++ < 4 && !IsDigit(c));
        alnum += IsDigit(c) || IsAsciiLetter(c) ? 1 : 0;
        digits += IsDigit(c) ? 1 : 0;
    }
    return alnum >= 14 && alnum <= 40 && digits >= 10 && markOrLetter;
}

// The runs of one line. It keeps a reference to the line's words, so the vector must outlive it.
class LineRuns {
  public:
    LineRuns(const std::vector<const ReadWord*>& Line, int Width, int Height)
        : Words(Line), Taken(Line.size(), false), PageWidth(Width), PageHeight(Height) {
        std::vector<std::string> texts;
        texts.reserve(Line.size());
        for (const ReadWord* word : Line)
            texts.push_back(word->Text);
        for (const WordSpan& span : FindInLine(texts, {FindKind::Card, FindKind::Iban, FindKind::Phone}))
            std::fill(Taken.begin() + static_cast<std::ptrdiff_t>(span.First),
                      Taken.begin() + static_cast<std::ptrdiff_t>(span.Last) + 1, true);
    }

    void Add(std::vector<TRect>& Parts) const {
        for (std::size_t first = 0; first < Words.size(); ++first) {
            if (Taken[first] || !HasDigit(Words[first]->Text))
                continue;
            // The run goes on over words with digits and single short words
            // between or after them.
            std::size_t end = first + 1;
            std::size_t lastDigits = first;
            while (end < Words.size() && !Taken[end] &&
                   (HasDigit(Words[end]->Text) || (end == lastDigits + 1 && IsShortWord(Words[end]->Text)))) {
                if (HasDigit(Words[end]->Text))
                    lastDigits = end;
                ++end;
            }
            std::string text;
            for (std::size_t i = first; i < end; ++i)
                text += Words[i]->Text + " ";
            if (LooksLikeIban(text))
                Parts.push_back(Around(first, end - 1));
            // The loop's increment then moves to the word that ended the run, so no word is in two
            // runs.
            first = end - 1;
        }
    }

  private:
    TRect Around(std::size_t First, std::size_t Last) const {
        TRect box = Words[First]->Box;
        for (std::size_t i = First; i <= Last; ++i) {
            const TRect& b = Words[i]->Box;
            box = {std::min(box.Left, b.Left), std::min(box.Top, b.Top), std::max(box.Right, b.Right),
                   std::max(box.Bottom, b.Bottom)};
        }
        const int height = box.Bottom - box.Top;
        // Capped at the box's own left, so a preceding word that overlaps the run cannot cut into
        // it. With a left of 100, a height of 40 and the word before ending at 90, the part starts
        // at 90, not 80.
        const int before = First > 0 ? std::min(Words[First - 1]->Box.Right, box.Left) : 0;
        return {std::max({box.Left - height / 2, before, 0}), std::max(box.Top - height / 4, 0),
                std::min(box.Right + height, PageWidth), std::min(box.Bottom + height / 4, PageHeight)};
    }

    const std::vector<const ReadWord*>& Words;
    std::vector<bool> Taken;
    int PageWidth;
    int PageHeight;
};

} // namespace

std::vector<TRect> IbansToLookAgain(const std::vector<ReadWord>& Words, int Width, int Height, std::size_t MaxParts) {
    std::vector<TRect> parts;
    std::vector<const ReadWord*> line;
    for (std::size_t i = 0; i < Words.size() && parts.size() < MaxParts; ++i) {
        line.push_back(&Words[i]);
        // A line ends where the next word has another number, so the words of a line must stand
        // together.
        if (i + 1 < Words.size() && Words[i + 1].Line == Words[i].Line)
            continue;
        LineRuns(line, Width, Height).Add(parts);
        line.clear();
    }
    // The loop checks the limit between lines, and a single line may add several parts beyond it.
    if (parts.size() > MaxParts)
        parts.resize(MaxParts);
    return parts;
}
