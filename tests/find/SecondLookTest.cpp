// Which parts of a page the finder reads again for IBANs.

#include "find/SecondLook.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// A line of words separated by single spaces, each word 10 pixels a
// character and a space wide, 20 high, on line 0 at y 100.
std::vector<ReadWord> LineOf(const std::string& Text) {
    std::vector<ReadWord> words;
    std::istringstream in(Text);
    int x = 0;
    for (std::string word; in >> word;) {
        const int width = 10 * static_cast<int>(word.size());
        words.push_back({word, {x, 100, x + width, 120}, 0});
        x += width + 10;
    }
    return words;
}

// The words of Text that each part read again spans, by their boxes.
std::vector<std::string> PartsOf(const std::string& Text) {
    const std::vector<ReadWord> words = LineOf(Text);
    std::vector<std::string> parts;
    for (const TRect& part : IbansToLookAgain(words, 10000, 1000, 16)) {
        std::string spanned;
        for (const ReadWord& word : words) {
            if (word.Box.Left >= part.Left && word.Box.Right <= part.Right)
                spanned += (spanned.empty() ? "" : " ") + word.Text;
        }
        parts.push_back(spanned);
    }
    return parts;
}

TEST(SecondLook, RunsThatLookLikeAMisreadIban) {
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases{
        // A group read as letters after it, a mark for a letter, a letter
        // for a digit: the check digits reject each as read.
        {"to BE32 7068 8213 me now", {"BE32 7068 8213 me"}},
        {"\xC2\xA3S8155802072794330100335 MAR", {"\xC2\xA3S8155802072794330100335 MAR"}},
        {"ok NL451IZLD4168753937. thanks", {"NL451IZLD4168753937."}},
        // A bank code of letters among the groups.
        {"GB10 XYO| 5461 1786 9087 88", {"GB10 XYO| 5461 1786 9087 88"}},
        {"to GB50 RIRF 63070123305124 ok", {"GB50 RIRF 63070123305124 ok"}},
        // Taken as read, or no IBAN: an IBAN and a card found, an order
        // number of digits, a date, a short code.
        {"IBAN DE89 3704 0044 0532 0130 00 ok", {}},
        {"card 4111 1111 1111 1111", {}},
        {"order 7721594244067206 sent", {}},
        {"order 7721 5942 4406 7206", {}},
        {"on 2026-12-26 at 10:30", {}},
        {"ref AB12 3456", {}},
        {"call 555 1234 and 5678 9012 now", {}},
        {"", {}},
    };
    for (const auto& [line, parts] : cases)
        EXPECT_EQ(PartsOf(line), parts) << line;
}

TEST(SecondLook, APartTakesInTheGlyphsBesideTheRun) {
    // "x BE32 7068 8213 me": the run spans x 20..179, y 100..120; the part
    // grows by half its height to the left, but not over the word before,
    // by its height to the right and a quarter of it up and down, and never
    // beyond the page.
    const std::vector<ReadWord> words = LineOf("x BE32 7068 8213 me");
    EXPECT_EQ(IbansToLookAgain(words, 10000, 1000, 16), (std::vector<TRect>{{10, 95, 210, 125}}));
    EXPECT_EQ(IbansToLookAgain(words, 200, 122, 16), (std::vector<TRect>{{10, 95, 200, 122}}));
    EXPECT_EQ(IbansToLookAgain(words, 10000, 1000, 0), (std::vector<TRect>{}));
}

} // namespace
