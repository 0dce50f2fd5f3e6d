#include "find/ItemRules.h"

#include "find/AddressRules.h"
#include "find/NumberRules.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace {

constexpr std::size_t MaxNumberWords = 10;

bool Asked(const std::vector<FindKind>& Kinds, FindKind Kind) {
    return std::find(Kinds.begin(), Kinds.end(), Kind) != Kinds.end();
}

bool HasDigit(std::string_view Text) {
    return std::any_of(Text.begin(), Text.end(), [](char C) { return C >= '0' && C <= '9'; });
}

bool IsAscii(char C) {
    return static_cast<unsigned char>(C) < 0x80;
}

// A word of digits, with - or . and the letters a reader gives for 0 and 1
// (O, o, I, l) among them, and punctuation after them (Chinese marks too).
bool IsDigitGroup(std::string_view Word) {
    while (!Word.empty() && (Word.back() == ',' || Word.back() == '.' || Word.back() == ';' || Word.back() == ':' ||
                             !IsAscii(Word.back())))
        Word.remove_suffix(1);
    return HasDigit(Word) && std::all_of(Word.begin(), Word.end(), [](char C) {
               return (C >= '0' && C <= '9') || C == '-' || C == '.' || C == 'O' || C == 'o' || C == 'I' || C == 'l';
           });
}

// Text without a label before its last ':' or '：' that holds no digit, and
// without what is not ASCII before the number (Chinese text or punctuation
// that the reader ran into it).
std::string_view WithoutLabel(std::string_view Text) {
    std::size_t ascii = 0;
    while (ascii < Text.size() && !IsAscii(Text[ascii]))
        ++ascii;
    Text.remove_prefix(ascii);
    const std::size_t colon = Text.rfind(':');
    const std::size_t wide = Text.rfind("\xEF\xBC\x9A");
    std::size_t end = std::string_view::npos;
    if (colon != std::string_view::npos)
        end = colon + 1;
    if (wide != std::string_view::npos && (end == std::string_view::npos || wide + 3 > end))
        end = wide + 3;
    if (end == std::string_view::npos || HasDigit(Text.substr(0, end)))
        return Text;
    return Text.substr(end);
}

// Text without the punctuation that may follow a number in a sentence: , . ;
// : ! ? (a reader takes a wide full stop for ':'), a ')' that no '(' opened,
// and whatever is not ASCII (Chinese text or punctuation).
std::string_view WithoutPunctuation(std::string_view Text) {
    static constexpr std::array<std::string_view, 6> marks{",", ".", ";", ":", "!", "?"};
    for (bool cut = true; cut && !Text.empty();) {
        cut = false;
        while (!Text.empty() && !IsAscii(Text.back())) {
            Text.remove_suffix(1);
            cut = true;
        }
        for (std::string_view mark : marks) {
            if (Text.ends_with(mark)) {
                Text.remove_suffix(mark.size());
                cut = true;
            }
        }
        if (Text.ends_with(')') &&
            std::count(Text.begin(), Text.end(), '(') < std::count(Text.begin(), Text.end(), ')')) {
            Text.remove_suffix(1);
            cut = true;
        }
    }
    return Text;
}

// Word with a leading 十 (ten) before digits or alone read as the '+' it
// looks like.
std::string WithPlus(std::string_view Word) {
    static constexpr std::string_view ten = "\xE5\x8D\x81";
    if (!Word.starts_with(ten) || (Word.size() > ten.size() && (Word[ten.size()] < '0' || Word[ten.size()] > '9')))
        return std::string(Word);
    return "+" + std::string(Word.substr(ten.size()));
}

// What words First..Last make as a number, or nothing when the first or the
// last word holds nothing of it.
NumberKind NumberOf(const std::vector<std::string>& Words, std::size_t First, std::size_t Last) {
    std::string joined;
    const std::string first = WithPlus(Words[First]);
    for (std::size_t i = First; i <= Last; ++i) {
        std::string_view word = i == First ? std::string_view(first) : std::string_view(Words[i]);
        if (i == First)
            word = WithoutLabel(word);
        if (i == Last)
            word = WithoutPunctuation(word);
        if (word.empty())
            return NumberKind::None;
        if (i > First && joined != "+")
            joined += ' ';
        joined += word;
    }
    if (joined.starts_with('(') && std::count(joined.begin(), joined.end(), ')') == 0)
        joined.erase(0, 1);
    const NumberKind kind = ClassifyNumber(joined);
    if (kind != NumberKind::None)
        return kind;
    // Marks or letters that the reader ran into a card number ("F/R6209
    // ...", "AIBR3772 ...") or into an international phone number ("RR+86
    // ..."): the number from its first digit or '+' on, where its '+' or its
    // check digits vouch for it; "A1234 5678" is a code, and "i725 ..." an
    // order number whose 1 the reader took for a letter.
    const std::size_t start = joined.find_first_of("0123456789+");
    if (start == 0 || start == std::string::npos || joined.find(' ') < start)
        return NumberKind::None;
    const std::string_view prefix = std::string_view(joined).substr(0, start);
    const bool lookAlike = std::string_view("OoIil|").find(prefix.back()) != std::string_view::npos;
    const NumberKind rest = ClassifyNumber(std::string_view(joined).substr(start));
    if ((rest == NumberKind::Card && !lookAlike) || (rest == NumberKind::Phone && joined[start] == '+'))
        return rest;
    return NumberKind::None;
}

std::optional<FindKind> KindOf(NumberKind Kind) {
    switch (Kind) {
    case NumberKind::Card:
        return FindKind::Card;
    case NumberKind::Iban:
        return FindKind::Iban;
    case NumberKind::Phone:
        return FindKind::Phone;
    case NumberKind::None:
        break;
    }
    return std::nullopt;
}

// A number is no part of a longer one: no group of digits stands right
// before or after it, nor a word before it that ends with a digit (an order
// number of 16 digits holds no phone number). A word after it that only
// begins with digits is other text the reader took digits from ("48a,"),
// and a number that begins with its '+' begins there.
// An IBAN, which begins with its country's letters, need not stand alone.
bool StandsAlone(const std::vector<std::string>& Words, std::size_t First, std::size_t Last) {
    const auto isDigit = [](const std::string& Word, bool AtEnd) {
        const char c = Word.empty() ? ' ' : (AtEnd ? Word.back() : Word.front());
        return c >= '0' && c <= '9';
    };
    const bool before = First > 0 && !Words[First].starts_with('+') &&
                        (IsDigitGroup(Words[First - 1]) || isDigit(Words[First - 1], true));
    const bool after = Last + 1 < Words.size() && IsDigitGroup(Words[Last + 1]);
    return !before && !after;
}

// The numbers among the words, each the longest run from its first word.
void FindNumbers(const std::vector<std::string>& Words, const std::vector<FindKind>& Kinds,
                 std::vector<WordSpan>& Spans) {
    for (std::size_t first = 0; first < Words.size();) {
        std::size_t next = first + 1;
        for (std::size_t last = std::min(Words.size(), first + MaxNumberWords); last-- > first;) {
            const std::optional<FindKind> kind = KindOf(NumberOf(Words, first, last));
            if (!kind || (*kind != FindKind::Iban && !StandsAlone(Words, first, last)))
                continue;
            if (Asked(Kinds, *kind))
                Spans.push_back({*kind, first, last});
            next = last + 1;
            break;
        }
        first = next;
    }
}

bool IsLocalPart(std::string_view Word) {
    return !Word.empty() && std::all_of(Word.begin(), Word.end(), [](char C) {
        return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '.' || C == '_' ||
               C == '-' || C == '+';
    });
}

// The first word of the address in word At: the word before too where the
// reader cut the local part in two, taking an '_' for a space or leaving a
// space after a '.' ("iris 4504@...", "david. Taylor@..."): the word before
// is all local part and ends in . _ - +, or the address begins with a digit
// or one of them.
std::size_t EmailStart(const std::vector<std::string>& Words, std::size_t At) {
    if (At == 0 || Words[At].find('@') == 0)
        return At;
    std::string_view before = Words[At - 1];
    while (!before.empty() && (before.front() == '(' || before.front() == '<' || before.front() == '"'))
        before.remove_prefix(1);
    if (!IsLocalPart(before))
        return At;
    const char end = before.back();
    const char start = Words[At].front();
    const auto joins = [](char C) { return C == '.' || C == '_' || C == '-' || C == '+'; };
    return joins(end) || joins(start) || (start >= '0' && start <= '9') ? At - 1 : At;
}

// The last word of the link that begins in word At: the words after too
// where the reader cut it in two at a dot or a slash ("report. pdf",
// "statusteam .io/login"): the next word begins with one, or this one ends
// with one and the next begins with a small letter or a digit.
std::size_t UrlEnd(const std::vector<std::string>& Words, std::size_t At) {
    const auto cut = [](char C) { return C == '.' || C == '/'; };
    const auto continues = [](char C) { return (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9'); };
    while (At + 1 < Words.size() && !Words[At].empty() && !Words[At + 1].empty() &&
           (cut(Words[At + 1].front()) || (cut(Words[At].back()) && continues(Words[At + 1].front()))))
        ++At;
    return At;
}

// Chinese is written without spaces: the reader gives each character or two
// as a word of its own, and the gaps between their boxes hold the edges of
// their strokes. A run of such words, each ending and the next beginning
// outside ASCII, is one item of text.
void FindText(const std::vector<std::string>& Words, std::vector<WordSpan>& Spans) {
    for (std::size_t first = 0; first < Words.size();) {
        std::size_t last = first;
        while (last + 1 < Words.size() && !Words[last].empty() && !IsAscii(Words[last].back()) &&
               !Words[last + 1].empty() && !IsAscii(Words[last + 1].front()))
            ++last;
        Spans.push_back({FindKind::Text, first, last});
        first = last + 1;
    }
}

} // namespace

std::vector<WordSpan> FindInLine(const std::vector<std::string>& Words, const std::vector<FindKind>& Kinds) {
    std::vector<WordSpan> spans;
    for (std::size_t i = 0; i < Words.size(); ++i) {
        if (Asked(Kinds, FindKind::Email) && HoldsEmail(Words[i]))
            spans.push_back({FindKind::Email, EmailStart(Words, i), i});
        if (Asked(Kinds, FindKind::Url) && HoldsUrl(Words[i]))
            spans.push_back({FindKind::Url, i, UrlEnd(Words, i)});
    }
    if (Asked(Kinds, FindKind::Text))
        FindText(Words, spans);
    if (Asked(Kinds, FindKind::Phone) || Asked(Kinds, FindKind::Card) || Asked(Kinds, FindKind::Iban))
        FindNumbers(Words, Kinds, spans);
    std::stable_sort(spans.begin(), spans.end(), [](const WordSpan& A, const WordSpan& B) {
        return A.First != B.First ? A.First < B.First : static_cast<int>(A.Kind) < static_cast<int>(B.Kind);
    });
    return spans;
}
