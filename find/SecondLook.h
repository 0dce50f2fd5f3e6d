#pragma once

#include "find/ReadWord.h"

#include <vector>

// The reader reads a whole page, Chinese and Latin together, and now and
// then gives an IBAN a mark or a letter that it does not hold ("£S81 ..."
// for "ES81 ...", "BE32 7068 8213 me" for "BE32 7068 8213 7363"), which the
// check digits then rightly reject. Read again alone, as one line of the
// characters an IBAN is written in, most such runs come out right; what
// they make is still judged by the same rules and check digits.

// The characters an IBAN is written in, with the punctuation that may
// follow it.
extern const char* const IbanCharacters;

// The parts of a page (its words in reading order, their boxes in the
// page's pixels, the page Width x Height) to read again for IBANs, in
// reading order, at most MaxParts: each run of words of a line, part of no
// item of the number kinds, of words that hold a digit and single short
// words of ASCII between and after them (a bank code, a group misread as
// letters: up to four characters, a letter and no digit among them), that
// begins with a digit's word, where its letters and digits number 14
// to 40, 10 or more of them digits, and a letter or a mark stands among its
// first four characters (so that an order number of digits is not read
// again). Each box is the union of the run's boxes grown by half their
// height to the left (up to the word before), by their height to the right
// (the reader's box of a misread word may be narrower than its glyphs) and
// by a quarter of it up and down, cut by the page.
std::vector<TRect> IbansToLookAgain(const std::vector<ReadWord>& Words, int Width, int Height, std::size_t MaxParts);
