#pragma once

#include "find/FoundItem.h"

#include <cstddef>
#include <string>
#include <vector>

// Words First to Last (inclusive, indices into a line's words) that make one
// item of Kind.
struct WordSpan {
    FindKind Kind = FindKind::Text;
    std::size_t First = 0;
    std::size_t Last = 0;
    bool operator==(const WordSpan&) const = default;
};

// The items of the kinds asked among the words of one line of text, as read
// from left to right, ordered by their first word (kinds in FindKind's order
// where two begin at the same word).
//
// E-mail addresses and links lie inside one word (see AddressRules), but a
// link takes in the words after it where the reader cut it in two at a dot
// or a slash ("report. pdf", "statusteam .io/login": the next word begins
// with one, or the link ends with one and the next word begins with a small
// letter or a digit), and an address takes in the word before it where the
// reader cut its local part in two: that word is all local part (letters, digits, . _ - +) and ends in
// . _ - or +, or the address begins with a digit or one of them
// ("iris 4504@example.cn", "(david. Taylor@example.com)"). A
// number (card, IBAN, phone; see NumberRules) spans words: from each word
// on, the longest run of up to 10 words that makes a number counts, and the
// search goes on after it, so a number is found once; a card or phone
// number right after or before a word of digits (with - or .) is part of a
// longer number, and no number, unless it begins with its '+'. A label ending in ':' or '：' and any text not in ASCII
// before the number in its first word ("Tel:+1", "电话138"), and punctuation or text not in ASCII after it in its last
// word ("4567.", "4567:", "4567)" where no bracket was opened, "4567。") are no part of the number; a run whose first
// or last word is nothing but such a label or punctuation is no number.
// Letters or marks that the reader ran into the first word of a card number
// or of a phone number with its '+' ("F/R6209", "AIBR3772", "RR+86") are no
// part of it either, unless the letter next to the digits is one a reader
// gives for a digit (O, o, I, i, l, |: "i725" is part of a longer number).
// A 十 (ten) or a '+' before the digits, in their word or alone, is the
// number's '+' ("十86 139 ...", "十 86 139 ...").
// Text
// makes one item of each word, and one of each run of words that meet
// outside ASCII (Chinese, which the reader cuts into words of a character
// or two, runs its words together).
std::vector<WordSpan> FindInLine(const std::vector<std::string>& Words, const std::vector<FindKind>& Kinds);
