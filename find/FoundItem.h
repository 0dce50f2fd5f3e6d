#pragma once

#include "document/MosaicBrush.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the finder looks for in the text of a picture.
enum class FindKind { Email, Phone, Card, Iban, Url, Text };

// The kind's name on the command line and in the settings: "email", "phone",
// "card", "iban", "url", "text".
const char* FindKindName(FindKind Kind);
// The kind named Name (as FindKindName gives it, exact case); nothing for
// any other text.
std::optional<FindKind> ParseFindKind(std::string_view Name);
// The kinds looked for when none is asked: every kind but Text.
std::vector<FindKind> DefaultFindKinds();

// One item found: its kind, the union of the boxes of the words it spans
// grown by 2 pixels on each side (for the anti-aliased edges of the glyphs)
// and cut by the picture, in picture pixels, and the text read. The text is
// held only as long as the item is.
struct FoundItem {
    FindKind Kind = FindKind::Text;
    TRect Box;
    std::string Text;
    bool operator==(const FoundItem&) const = default;
};
