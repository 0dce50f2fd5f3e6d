#include "find/CheckDigits.h"

namespace {

bool IsDigit(char C) {
    return C >= '0' && C <= '9';
}

bool IsUpper(char C) {
    return C >= 'A' && C <= 'Z';
}

// The remainder after appending C, read as one digit or as the two digits of
// a letter's value (A = 10 ... Z = 35), to a number that left Remainder.
int AppendMod97(int Remainder, char C) {
    if (IsDigit(C))
        return (Remainder * 10 + (C - '0')) % 97;
    return (Remainder * 100 + (C - 'A' + 10)) % 97;
}

} // namespace

bool PassesLuhn(std::string_view Digits) {
    if (Digits.size() < 2)
        return false;
    int sum = 0;
    bool doubled = false;
    for (auto it = Digits.rbegin(); it != Digits.rend(); ++it) {
        if (!IsDigit(*it))
            return false;
        int digit = *it - '0';
        if (doubled)
            digit = digit * 2 > 9 ? digit * 2 - 9 : digit * 2;
        sum += digit;
        doubled = !doubled;
    }
    return sum % 10 == 0;
}

bool PassesMod97(std::string_view Iban) {
    if (Iban.size() < 5)
        return false;
    int remainder = 0;
    for (std::size_t i = 0; i < Iban.size(); ++i) {
        const char c = Iban[(i + 4) % Iban.size()];
        if (!IsDigit(c) && !IsUpper(c))
            return false;
        remainder = AppendMod97(remainder, c);
    }
    return remainder == 1;
}
