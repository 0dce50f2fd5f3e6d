#pragma once

#include <string_view>

// The check digits of card and account numbers.

// True when Digits (the characters '0' to '9' only, at least two) pass the
// Luhn check that card numbers carry in their last digit.
bool PassesLuhn(std::string_view Digits);

// True when Iban (upper-case letters and digits only, at least five) passes
// the ISO 7064 mod-97 check of an international bank account number: the
// first four characters moved to the end, each letter read as 10 to 35, the
// whole number leaves 1 when divided by 97.
bool PassesMod97(std::string_view Iban);
