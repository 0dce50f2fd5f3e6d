/*
 * Turns kinds into names and back through one table, so the two directions cannot disagree.
 */
#include "find/FoundItem.h"

#include <array>
#include <utility>

namespace {

// A new kind needs a row and a larger count; without its row its name comes out empty.
constexpr std::array<std::pair<FindKind, const char*>, 6> KindNames{{
    {FindKind::Email, "email"},
    {FindKind::Phone, "phone"},
    {FindKind::Card, "card"},
    {FindKind::Iban, "iban"},
    {FindKind::Url, "url"},
    {FindKind::Text, "text"},
}};

} // namespace

const char* FindKindName(FindKind Kind) {
    for (const auto& [kind, name] : KindNames) {
        if (kind == Kind)
            return name;
    }
    return "";
}

std::optional<FindKind> ParseFindKind(std::string_view Name) {
    for (const auto& [kind, name] : KindNames) {
        if (Name == name)
            return kind;
    }
    return std::nullopt;
}

std::vector<FindKind> DefaultFindKinds() {
    // Text is left out: it would make items of all the words.
    return {FindKind::Email, FindKind::Phone, FindKind::Card, FindKind::Iban, FindKind::Url};
}
