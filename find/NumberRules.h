#pragma once

#include <string_view>

// What a number read from a picture is. Text is the words read, joined by
// single spaces, with labels and punctuation around the number taken off.
enum class NumberKind { None, Card, Iban, Phone };

// A card number: 13 to 19 digits, in one group or in groups of 3 or more
// separated by single spaces or hyphens, passing the Luhn check.
//
// An IBAN: two upper-case letters (the country), two check digits from 02 to
// 98, and upper-case letters and digits, 15 to 34 characters in all, in
// groups separated by single spaces (written in fours, but a reader may run
// two groups together), passing the mod-97 check.
//
// A phone number: 7 to 15 digits in groups, an optional leading "+",
// separated by a space, "-", "." or " - ", with one group (an area code) in
// brackets at most; more than 12 digits need the "+" or a leading 0; a
// single group needs a "+", or 10 digits that do not begin with a year
// (1900 to 2099), or 11 from a leading 0 or 1, or 12 to 15 from a leading 00.
// Not a phone: what is a card number, a date (2024-01-15, 15.01.2024), a range of
// years (2019-2024), a decimal number (3.14159265), an address of the
// internet protocol (192.168.100.200), thousands separated by dots
// (1.234.567).
//
// Card numbers and IBANs are also found as a reader misreads them, where
// turning letters that look like digits into them (or, in an IBAN's country
// code, the other way round, C for G, 1 for the T of IT, AT, PT and others;
// in an Italian or San Marino IBAN also a digit for the letter after the
// check digits, in a bank code of which three of four characters are
// letters a digit for a letter (and a bracket for a J in both), and an O, I
// or l among the account's digits after them) makes the check digits pass:
// "PLO4 5642 ...", "1T60 X054 ...", "CB37 ISDQ ...", "1170 L763 ...",
// "IT95 0545 ..." for "IT95 O545 ...", "GB37 1SDQ ..." for "GB37 ISDQ ...",
// "GB73EBIFO179..." for "GB73EBIF0179...", "4111 l111 1111 1111".
//
// The kinds are tried in that order: a card number is never a phone.
NumberKind ClassifyNumber(std::string_view Text);
