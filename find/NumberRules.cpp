#include "find/NumberRules.h"

#include "find/CheckDigits.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

bool IsDigit(char C) {
    return C >= '0' && C <= '9';
}

// A text cut into its runs of digits and what stands between them.
struct DigitGroups {
    std::string Lead;
    std::vector<std::string> Groups;
    // Separators[i] stands between Groups[i] and Groups[i + 1].
    std::vector<std::string> Separators;
    std::string Trail;
    std::string Digits;
};

DigitGroups SplitDigits(std::string_view Text) {
    DigitGroups parts;
    std::string between;
    for (std::size_t i = 0; i < Text.size();) {
        std::size_t end = i;
        while (end < Text.size() && IsDigit(Text[end]) == IsDigit(Text[i]))
            ++end;
        const std::string run(Text.substr(i, end - i));
        if (!IsDigit(Text[i])) {
            (parts.Groups.empty() ? parts.Lead : between) = run;
        } else {
            if (!parts.Groups.empty())
                parts.Separators.push_back(between);
            parts.Groups.push_back(run);
            parts.Digits += run;
            between.clear();
        }
        i = end;
    }
    parts.Trail = between;
    return parts;
}

int Value(const std::string& Group) {
    return Group.size() > 6 ? -1 : std::stoi(Group);
}

bool IsCard(const DigitGroups& Parts) {
    if (!Parts.Lead.empty() || !Parts.Trail.empty() || Parts.Digits.size() < 13 || Parts.Digits.size() > 19)
        return false;
    const bool separated = std::all_of(Parts.Separators.begin(), Parts.Separators.end(),
                                       [](const std::string& S) { return S == " " || S == "-"; });
    const bool grouped = Parts.Groups.size() == 1 || std::all_of(Parts.Groups.begin(), Parts.Groups.end(),
                                                                 [](const std::string& G) { return G.size() >= 3; });
    return separated && grouped && PassesLuhn(Parts.Digits);
}

bool IsUpperOrDigit(char C) {
    return IsDigit(C) || (C >= 'A' && C <= 'Z');
}

bool IsIban(std::string_view Text) {
    std::string packed;
    for (char c : Text) {
        if (c != ' ')
            packed += c;
    }
    if (packed.size() < 15 || packed.size() > 34 || Text.find("  ") != std::string_view::npos)
        return false;
    const auto isUpper = [](char C) { return C >= 'A' && C <= 'Z'; };
    if (!isUpper(packed[0]) || !isUpper(packed[1]) || !IsDigit(packed[2]) || !IsDigit(packed[3]))
        return false;
    const int check = (packed[2] - '0') * 10 + (packed[3] - '0');
    return check >= 2 && check <= 98 && std::all_of(packed.begin(), packed.end(), IsUpperOrDigit) &&
           PassesMod97(packed);
}

// Brackets around one group at most, each "(" closed by the ")" after the
// group that follows it.
bool BracketsBalanced(const DigitGroups& Parts) {
    std::string marks = Parts.Lead;
    for (const std::string& separator : Parts.Separators)
        marks += "g" + separator;
    marks += "g" + Parts.Trail;
    marks.erase(std::remove_if(marks.begin(), marks.end(), [](char C) { return C != '(' && C != ')' && C != 'g'; }),
                marks.end());
    const std::size_t open = marks.find('(');
    if (open == std::string::npos)
        return marks.find(')') == std::string::npos;
    return marks.compare(open, 3, "(g)") == 0 && marks.find_first_of("()", open + 3) == std::string::npos;
}

bool PhoneSeparator(const std::string& Separator) {
    std::string bare = Separator;
    bare.erase(std::remove_if(bare.begin(), bare.end(), [](char C) { return C == '(' || C == ')'; }), bare.end());
    if (bare.empty())
        return bare.size() != Separator.size();
    return bare == " " || bare == "-" || bare == "." || bare == " - ";
}

bool AllSeparators(const DigitGroups& Parts, const std::string& Separator) {
    return std::all_of(Parts.Separators.begin(), Parts.Separators.end(),
                       [&Separator](const std::string& S) { return S == Separator; });
}

bool IsYear(const std::string& Group) {
    return Group.size() == 4 && Value(Group) >= 1900 && Value(Group) <= 2099;
}

bool IsDayAndMonth(const std::string& Day, const std::string& Month) {
    return Day.size() <= 2 && Month.size() <= 2 && Value(Day) >= 1 && Value(Day) <= 31 && Value(Month) >= 1 &&
           Value(Month) <= 12;
}

bool IsDate(const DigitGroups& Parts) {
    if (Parts.Groups.size() != 3 || !(AllSeparators(Parts, "-") || AllSeparators(Parts, ".")))
        return false;
    const std::vector<std::string>& g = Parts.Groups;
    return (IsYear(g[0]) && (IsDayAndMonth(g[2], g[1]) || IsDayAndMonth(g[1], g[2]))) ||
           (IsYear(g[2]) && (IsDayAndMonth(g[0], g[1]) || IsDayAndMonth(g[1], g[0])));
}

bool IsYearRange(const DigitGroups& Parts) {
    return Parts.Groups.size() == 2 && (Parts.Separators[0] == "-" || Parts.Separators[0] == " - ") &&
           IsYear(Parts.Groups[0]) && IsYear(Parts.Groups[1]);
}

// A decimal number, an internet address, or thousands separated by dots.
bool IsDottedNumber(const DigitGroups& Parts) {
    if (Parts.Groups.size() < 2 || !AllSeparators(Parts, "."))
        return false;
    const std::vector<std::string>& g = Parts.Groups;
    const bool address = g.size() == 4 && std::all_of(g.begin(), g.end(), [](const std::string& G) {
                             return G.size() <= 3 && Value(G) <= 255;
                         });
    const bool thousands =
        g[0].size() <= 3 && std::all_of(g.begin() + 1, g.end(), [](const std::string& G) { return G.size() == 3; });
    return g.size() == 2 || address || thousands;
}

// Digits without separators are a phone number as national numbers are
// written whole: 10 digits, 11 from a leading 0 or 1 (a trunk prefix, a
// mobile number in China), or 12 to 15 from the international prefix 00.
// Other runs of digits are more often order numbers or dates read without
// their marks.
// Ten digits that begin with a year are a date read without its marks
// (2026年12月26日 as 2026412926); North American area codes begin with 2 to 9
// and none with 19.
bool UngroupedPhone(const std::string& Digits) {
    return (Digits.size() == 10 && !IsYear(Digits.substr(0, 4))) ||
           (Digits.size() == 11 && (Digits[0] == '0' || Digits[0] == '1')) ||
           (Digits.size() >= 12 && Digits.starts_with("00"));
}

// More than 12 digits are an international number, with its '+' or 00, or
// a national one with its trunk prefix 0; without them, an order number
// whose groups the reader split otherwise (7065 863 84829107).
bool PhoneLength(const std::string& Lead, const std::string& Digits) {
    return Digits.size() >= 7 && Digits.size() <= 15 &&
           (Digits.size() <= 12 || Lead.find('+') != std::string::npos || Digits[0] == '0');
}

bool IsPhone(const DigitGroups& Parts) {
    const std::string lead = Parts.Lead;
    if (!(lead.empty() || lead == "+" || lead == "(" || lead == "+(") || !(Parts.Trail.empty() || Parts.Trail == ")"))
        return false;
    if (!PhoneLength(lead, Parts.Digits) || !BracketsBalanced(Parts) ||
        !std::all_of(Parts.Separators.begin(), Parts.Separators.end(), PhoneSeparator))
        return false;
    if (Parts.Groups.size() == 1 && lead != "+" && !UngroupedPhone(Parts.Digits))
        return false;
    return !IsDate(Parts) && !IsYearRange(Parts) && !IsDottedNumber(Parts);
}

// A reader takes a digit for the letter that looks like it, and the other
// way round, where a word mixes the two: the IBAN's check digits "PLO4",
// its country "1T". Both kinds carry check digits, which decide whether the
// reading with the look-alikes turned back is the number.
char AsDigit(char C) {
    switch (C) {
    case 'O':
    case 'o':
    case 'D':
        return '0';
    case 'I':
    case 'l':
    case '|':
        return '1';
    case 'S':
        return '5';
    case 'B':
        return '8';
    case 'Z':
        return '2';
    default:
        return C;
    }
}

// A bracket is the J it looks like ("GNE}" for "GNEJ").
char AsLetter(char C) {
    switch (C) {
    case ')':
    case ']':
    case '}':
        return 'J';
    case '0':
        return 'O';
    case '1':
        return 'I';
    case '5':
        return 'S';
    case '8':
        return 'B';
    case '2':
        return 'Z';
    default:
        return C;
    }
}

// True when most of the four characters after the check digits (a bank
// code, in Britain, Ireland, the Netherlands and others) are letters.
bool BankCodeOfLetters(std::string_view Text) {
    int letters = 0;
    std::size_t character = 0;
    for (const char c : Text) {
        if (c == ' ')
            continue;
        letters += character >= 4 && character < 8 && c >= 'A' && c <= 'Z' ? 1 : 0;
        ++character;
    }
    return letters >= 3;
}

// The ways a reader misreads an IBAN's country that are turned back: a C
// for the G of GB and others, a 1 for the T of IT, AT, PT and others
// ("1170" for "IT70").
enum class CountryMisread { None, CForG, OneForT };

// Text with the look-alikes turned back: in the country's letters (and as
// Country says), in the check digits, in Italy and San Marino the first
// character after them (the CIN, a letter), each of a bank code of letters
// ("1SDQ" for "ISDQ"), and in the account's digits after them an O, I or l
// for a digit.
std::string WithIbanLookAlikes(std::string_view Text, CountryMisread Country) {
    std::string text(Text);
    const bool bankLetters = BankCodeOfLetters(Text);
    const std::size_t digitsFrom = bankLetters ? 8 : 4;
    std::size_t character = 0;
    for (char& c : text) {
        if (c == ' ')
            continue;
        const bool letter = character < 2 || (character == 4 && (text.starts_with("IT") || text.starts_with("SM"))) ||
                            (character >= 4 && character < 8 && bankLetters);
        if (character < 2 && Country == CountryMisread::CForG && c == 'C')
            c = 'G';
        else if (character == 1 && Country == CountryMisread::OneForT && c == '1')
            c = 'T';
        else if (letter)
            c = AsLetter(c);
        else if (character < 4 || (character >= digitsFrom && (c == 'O' || c == 'I' || c == 'l')))
            c = AsDigit(c);
        ++character;
    }
    return text;
}

constexpr CountryMisread CountryMisreads[] = {CountryMisread::None, CountryMisread::CForG, CountryMisread::OneForT};

std::string WithCardLookAlikes(std::string_view Text) {
    std::string text(Text);
    for (char& c : text) {
        if (c == 'O' || c == 'o' || c == 'I' || c == 'l' || c == '|')
            c = AsDigit(c);
    }
    return text;
}

} // namespace

NumberKind ClassifyNumber(std::string_view Text) {
    if (Text.empty())
        return NumberKind::None;
    const DigitGroups parts = SplitDigits(Text);
    if (parts.Groups.empty())
        return NumberKind::None;
    if (IsCard(parts) || IsCard(SplitDigits(WithCardLookAlikes(Text))))
        return NumberKind::Card;
    if (IsIban(Text) ||
        std::any_of(std::begin(CountryMisreads), std::end(CountryMisreads),
                    [Text](CountryMisread Country) { return IsIban(WithIbanLookAlikes(Text, Country)); }))
        return NumberKind::Iban;
    if (IsPhone(parts))
        return NumberKind::Phone;
    return NumberKind::None;
}
