#include "find/AddressRules.h"

#include <algorithm>

namespace {

bool IsLetter(char C) {
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
}

bool IsAlnum(char C) {
    return IsLetter(C) || (C >= '0' && C <= '9');
}

// Also '\\' and '|', which a reader gives for an 'l' beside the '@'.
bool IsLocalChar(char C) {
    return IsAlnum(C) || C == '.' || C == '_' || C == '%' || C == '+' || C == '-' || C == '\\' || C == '|';
}

bool IsDomainChar(char C) {
    return IsAlnum(C) || C == '.' || C == '-';
}

// True when Text, from its start, holds a domain: labels of letters, digits
// and '-' joined by single dots, at least two, the last of two or more
// letters; with OneLabel also one label of four or more ending in two
// letters (a domain whose dot the reader lost). What follows the domain
// does not matter.
bool StartsWithDomain(std::string_view Text, bool OneLabel = false) {
    std::size_t end = 0;
    while (end < Text.size() && IsDomainChar(Text[end]))
        ++end;
    std::string_view domain = Text.substr(0, end);
    while (!domain.empty() && (domain.back() == '.' || domain.back() == '-'))
        domain.remove_suffix(1);
    const std::size_t lastDot = domain.rfind('.');
    if (domain.empty() || domain.find("..") != std::string_view::npos || domain.front() == '.' ||
        (lastDot == std::string_view::npos && (!OneLabel || domain.size() < 4)))
        return false;
    const std::string_view last =
        lastDot == std::string_view::npos ? domain.substr(domain.size() - 2) : domain.substr(lastDot + 1);
    return last.size() >= 2 && std::all_of(last.begin(), last.end(), IsLetter);
}

// An address around the '@' at At: a local part before it, and a domain
// after it, of one label too, after a bracket the reader may have put there.
bool EmailAt(std::string_view Word, std::size_t At) {
    std::size_t start = At;
    while (start > 0 && IsLocalChar(Word[start - 1]))
        --start;
    while (start < At && Word[start] == '.')
        ++start;
    const std::size_t domain = At + 1 < Word.size() && (Word[At + 1] == '<' || Word[At + 1] == '(') ? At + 2 : At + 1;
    return start < At && StartsWithDomain(Word.substr(domain), true);
}

bool SchemeBefore(std::string_view Word, std::size_t At) {
    std::size_t start = At;
    while (start > 0 &&
           (IsAlnum(Word[start - 1]) || Word[start - 1] == '+' || Word[start - 1] == '.' || Word[start - 1] == '-'))
        --start;
    while (start < At && !IsLetter(Word[start]))
        ++start;
    return At - start >= 1 && At + 3 < Word.size() && IsAlnum(Word[At + 3]);
}

bool LowerEquals(std::string_view Text, std::string_view Lower) {
    return Text.size() == Lower.size() && std::equal(Text.begin(), Text.end(), Lower.begin(), [](char A, char B) {
               return (A >= 'A' && A <= 'Z' ? static_cast<char>(A - 'A' + 'a') : A) == B;
           });
}

// "www." as read: a reader may give the dot as ':' or ',', as two of those
// marks, or lose it.
bool WwwAt(std::string_view Word, std::size_t At) {
    if (At + 4 > Word.size() || !LowerEquals(Word.substr(At, 3), "www"))
        return false;
    std::size_t domain = At + 3;
    while (domain < Word.size() && domain < At + 5 &&
           (Word[domain] == '.' || Word[domain] == ':' || Word[domain] == ','))
        ++domain;
    return StartsWithDomain(Word.substr(domain));
}

} // namespace

bool HoldsEmail(std::string_view Word) {
    for (std::size_t at = Word.find('@'); at != std::string_view::npos; at = Word.find('@', at + 1)) {
        if (EmailAt(Word, at))
            return true;
    }
    return false;
}

bool HoldsUrl(std::string_view Word) {
    for (std::size_t at = Word.find("://"); at != std::string_view::npos; at = Word.find("://", at + 1)) {
        if (SchemeBefore(Word, at))
            return true;
    }
    for (std::size_t at = 0; at + 4 <= Word.size(); ++at) {
        if (WwwAt(Word, at))
            return true;
    }
    return false;
}
