#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The strings that the finder's benchmark plants in its pictures: items of
// every kind the finder looks for, decoys that look like numbers but are
// none of them, and ordinary English and Chinese words around them. The
// same Seed gives the same strings on every machine (no standard
// distribution, whose results the library chooses, is used).
class FindText {
  public:
    explicit FindText(std::uint64_t Seed);

    // A number in [0, Count); Count > 0.
    int Below(int Count);
    // True with the chance Percent in 100.
    bool Chance(int Percent);
    // One of Choices, which is not empty.
    const char* Pick(const std::vector<const char*>& Choices);

    // An e-mail address: local part of letters, digits, dots, underscores,
    // dashes or a plus, a domain of one or two labels and a top-level one.
    std::string Email();
    // A phone number of 7 to 15 digits: plain, grouped by dashes or spaces,
    // with an area code in brackets, or international with a leading '+'.
    std::string Phone();
    // A card number of 13 to 19 digits, grouped (by spaces or dashes) or
    // not, whose last digit makes the Luhn check pass.
    std::string Card();
    // An IBAN of a real country's length with valid mod-97 check digits,
    // grouped by four or not.
    std::string Iban();
    // A link with http:// or https:// or starting www., with a path at times.
    std::string Url();
    // Text that must not be found: a date, a time, a price, an order number
    // of 16 digits that fails the Luhn check, or a short number. Kind is set
    // to "date", "time", "price", "order" or "short"; when it names one of
    // them already, the decoy is of that kind.
    std::string Decoy(std::string& Kind);

    // Ordinary English words, Count of them, with a full stop or a comma
    // after some.
    std::vector<std::string> EnglishWords(int Count);
    // A Chinese clause of a few words, without spaces.
    std::string ChineseClause();
    // A person's name, English or Chinese.
    std::string Name(bool Chinese);

    // The digit that makes Digits (all '0' to '9') pass the Luhn check when
    // appended.
    static char LuhnDigit(const std::string& Digits);
    // The two check digits of an IBAN of Country (two capitals) and Bban
    // (digits and capitals).
    static std::string IbanCheck(const std::string& Country, const std::string& Bban);

  private:
    std::uint64_t Next();
    std::string Digits(int Count);
    std::string Letters(int Count, bool Upper);
    std::string Grouped(const std::string& Digits, const std::vector<int>& Groups, char Separator);

    std::uint64_t State;
};
