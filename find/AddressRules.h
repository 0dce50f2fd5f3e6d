#pragma once

#include <string_view>

// The addresses found inside one word read, whatever stands around them:
// angle brackets, quotes, a label such as "Mail:", punctuation after.

// True when Word holds an e-mail address of the usual form: a local part of
// letters, digits and . _ % + - (and \ or |, which a reader gives for an l),
// an @, and a domain of at least two labels whose last is two or more
// letters, or of one label of four or more that ends in two letters, which
// is how a reader gives a domain whose dot it lost ("mailnet"); a '<' or '('
// right after the '@' is a mark the reader put there.
bool HoldsEmail(std::string_view Word);

// True when Word holds a link: a scheme of letters, digits and + . -
// beginning with a letter (one letter will do: a reader takes the "tt" of
// "http" for other marks), then "://" and a host; or "www." (any case, the
// dot also read as ':' or ',', as two such marks, or lost) anywhere in the
// word (a reader runs Chinese before it into letters), then a domain of at
// least two labels.
bool HoldsUrl(std::string_view Word);
