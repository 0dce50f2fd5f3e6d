// The rules of each kind, on tables of what a reader gives for one line.

#include "find/AddressRules.h"
#include "find/CheckDigits.h"
#include "find/FoundItem.h"
#include "find/ItemRules.h"
#include "find/NumberRules.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(FindKinds, NamesRoundTripAndNothingElseParses) {
    for (FindKind kind :
         {FindKind::Email, FindKind::Phone, FindKind::Card, FindKind::Iban, FindKind::Url, FindKind::Text})
        EXPECT_EQ(ParseFindKind(FindKindName(kind)), kind) << FindKindName(kind);
    for (const char* name : {"Email", "EMAIL", "mail", "", "text ", "ibans"})
        EXPECT_FALSE(ParseFindKind(name)) << name;
    const std::vector<FindKind> defaults = DefaultFindKinds();
    EXPECT_EQ(defaults,
              (std::vector<FindKind>{FindKind::Email, FindKind::Phone, FindKind::Card, FindKind::Iban, FindKind::Url}));
}

TEST(CheckDigits, Luhn) {
    const std::vector<std::pair<const char*, bool>> cases{
        {"79927398713", true},
        {"79927398710", false},
        {"4111111111111111", true},
        {"4111111111111112", false},
        {"378282246310005", true},
        {"0000000000000", true},
        {"0", false},
        {"", false},
        {"4111 1111", false},
    };
    for (const auto& [digits, passes] : cases)
        EXPECT_EQ(PassesLuhn(digits), passes) << digits;
}

TEST(CheckDigits, Mod97) {
    const std::vector<std::pair<const char*, bool>> cases{
        {"GB82WEST12345698765432", true},
        {"DE89370400440532013000", true},
        {"FR1420041010050500013M02606", true},
        {"GB82WEST12345698765433", false},
        {"GB28WEST12345698765432", false},
        {"gb82west12345698765432", false},
        {"GB82 WEST1234", false},
        {"GB82", false},
    };
    for (const auto& [iban, passes] : cases)
        EXPECT_EQ(PassesMod97(iban), passes) << iban;
}

TEST(AddressRules, Email) {
    const std::vector<std::pair<const char*, bool>> cases{
        {"jane.doe@example.com", true},
        {"<jane@example.org>,", true},
        {"(bob_smith+news@mail.example.co.uk).", true},
        {"Mail:ann@example.com;", true},
        {"\"x-y%z@sub-domain.example.net\"", true},
        {"\xE9\x82\xAE\xE7\xAE\xB1\xEF\xBC\x9Ali.na@example.cn", true},
        // The domain's dot lost ("mail.net" read as "mailnet"): one label of
        // four or more will do; a mark the reader put after the '@'.
        {"jane@example", true},
        {"jack+dzbf@maiLcom\xE3\x80\x82", true},
        {"jane@abc", false},
        {"jane@4567", false},
        {"henry.Moreau@<cs.163.org", true},
        {"jane@<<example.org", false},
        {"@example.com", false},
        {"jane@.com", false},
        {"jane@example.c", false},
        {"jane@example.c0m", false},
        {"jane@example..com", false},
        {"...@example.com", false},
        {"felix-\\@example.com", true},
        {"jane.doe", false},
    };
    for (const auto& [word, holds] : cases)
        EXPECT_EQ(HoldsEmail(word), holds) << word;
}

TEST(AddressRules, Url) {
    const std::vector<std::pair<const char*, bool>> cases{
        {"https://example.org/help", true},
        {"(http://example.com/a?b=1).", true},
        {"ftp://files.example.net", true},
        {"www.example.com", true},
        {"WWW.EXAMPLE.COM/x", true},
        {"<www.example.co.uk/path>", true},
        {"\xE7\xBD\x91\xE5\x9D\x80\xEF\xBC\x9Ahttps://example.cn", true},
        {"example.com", false},
        {"www.example", false},
        {"EABERWww.acme-corp.net/s?q=cable,", true},
        {"\xE3\x80\x82www:team.io/t/9f3a2c", true},
        {"www;team.io", false},
        // The dot after www lost, or read as two marks.
        {"wwwteam.io/t/9f3a2c", true},
        {"www.:team.io/login", true},
        {"wwwteam", false},
        {"www.;team.io", false},
        {"://example.com", false},
        {"h@p://shop.example.net/login", true},
        {"1://example.com", false},
        {"https://", false},
        {"www.", false},
    };
    for (const auto& [word, holds] : cases)
        EXPECT_EQ(HoldsUrl(word), holds) << word;
}

TEST(NumberRules, CardsIbansAndPhones) {
    const std::vector<std::pair<const char*, NumberKind>> cases{
        // Cards: grouped or not, Luhn decides.
        {"4111 1111 1111 1111", NumberKind::Card},
        {"4111-1111-1111-1111", NumberKind::Card},
        {"4111111111111111", NumberKind::Card},
        {"3782 822463 10005", NumberKind::Card},
        {"3723 008337 09649", NumberKind::Card},
        {"3772 266635 57342", NumberKind::Card},
        {"6011 0009 9013 9424", NumberKind::Card},
        {"4111 1111 1111 1112", NumberKind::None},
        {"4111 11 11 1111 1111", NumberKind::None},
        {"4111 1111 1111 1111 1111", NumberKind::None},
        {"4111 l111 1111 11I1", NumberKind::Card},
        {"4111 O111 1111 1111", NumberKind::None},
        // IBANs: country, check digits, groups of four, mod 97.
        {"DE89 3704 0044 0532 0130 00", NumberKind::Iban},
        {"GB82 WEST 1234 5698 7654 32", NumberKind::Iban},
        {"GB82WEST12345698765432", NumberKind::Iban},
        {"FR14 2004 1010 0505 0001 3M02 606", NumberKind::Iban},
        {"DE89 3704 0044 0532 0130 01", NumberKind::None},
        {"DE45 82142103 1285 1833 54", NumberKind::Iban},
        {"DE89 3704 0044 0532 0130 0", NumberKind::None},
        {"DEB9 3704 0044 0532 0130 00", NumberKind::Iban},
        // The CIN of an Italian IBAN read as a digit, with 1T for IT; a C for
        // the G of GB; O for the zero of the check digits.
        {"1T9505455056321075828431733", NumberKind::Iban},
        {"IT95 0545 5056 3210 7582 8431 733", NumberKind::Iban},
        {"IT9505455056321075828431734", NumberKind::None},
        {"CB37 ISDQ 0463 7310 1440 54", NumberKind::Iban},
        {"1170 L763 9667 4614 0477 9620 518", NumberKind::Iban},
        {"1171 L763 9667 4614 0477 9620 518", NumberKind::None},
        {"NLO3HCSE6560991594", NumberKind::Iban},
        {"CHO3 9911 3796 5820 1532 0", NumberKind::Iban},
        // An O for a zero among the account's digits.
        {"GB73EBIFO1792254171073", NumberKind::Iban},
        {"GB73 EBIF O179 2254 1710 73", NumberKind::Iban},
        {"GB73EBIFO1792254171074", NumberKind::None},
        {"ATO94098632769154688", NumberKind::Iban},
        {"0E89 3704 0044 0532 0130 00", NumberKind::None},
        {"GB8Z WEST 1234 5698 7654 32", NumberKind::Iban},
        // Digits read for letters in a bank code of letters (I, S, B, O,
        // Z): where most of its four are letters, the check digits decide.
        {"GB82 WE5T 1234 5698 7654 32", NumberKind::Iban},
        {"GB371SDQ 0463 7310 1440 54", NumberKind::Iban},
        {"GB371SDQ 0463 7310 1440 55", NumberKind::None},
        // A bracket for the J of a bank code or of an Italian CIN.
        {"NL42 GNE} 7044 5819 98", NumberKind::Iban},
        {"IT18)3075168483487956501164", NumberKind::Iban},
        {"NL42 GNE} 7044 5819 99", NumberKind::None},
        {"GB82 W35T 1234 5698 7654 32", NumberKind::None},
        {"de89 3704 0044 0532 0130 00", NumberKind::None},
        {"GB82 WEST", NumberKind::None},
        // Phones: 7 to 15 digits with the usual separators.
        {"+1 (555) 123-4567", NumberKind::Phone},
        {"(555) 123-4567", NumberKind::Phone},
        {"(555)123-4567", NumberKind::Phone},
        {"555-123-4567", NumberKind::Phone},
        {"555.123.4567", NumberKind::Phone},
        {"+44 20 7946 0958", NumberKind::Phone},
        {"+86 138 0013 8000", NumberKind::Phone},
        {"+1-555-123-4567", NumberKind::Phone},
        {"555 - 123 - 4567", NumberKind::Phone},
        {"13800138000", NumberKind::Phone},
        {"+8613800138000", NumberKind::Phone},
        {"555-1234", NumberKind::Phone},
        {"+49 30 1234567890123", NumberKind::None},
        {"07700900123", NumberKind::Phone},
        {"0044207946095", NumberKind::Phone},
        // Long numbers from a trunk or international prefix, 10 digits whole
        // that begin with no year.
        {"0044 20 7946 0958", NumberKind::Phone},
        {"+86 133 448 14 91 441", NumberKind::Phone},
        {"0463 7310 1440 54", NumberKind::Phone},
        {"2125551234", NumberKind::Phone},
        {"7376 6057 44", NumberKind::Phone},
        // Not phones: 2026年12月26日 read without its marks, an order number
        // of 16 digits whose groups the reader split otherwise.
        {"2026412926", NumberKind::None},
        {"2026125268", NumberKind::None},
        {"1998123456", NumberKind::None},
        {"7065 863 84829107", NumberKind::None},
        {"555 123 4567 890", NumberKind::None},
        {"20264125268", NumberKind::None},
        {"202642125266", NumberKind::None},
        {"123456789", NumberKind::None},
        {"555-123", NumberKind::None},
        {"1234567", NumberKind::None},
        {"+1 555", NumberKind::None},
        {"+1 (555 123-4567", NumberKind::None},
        {"555) 123-4567", NumberKind::None},
        {"(555) (123) 4567", NumberKind::None},
        {"555--123-4567", NumberKind::None},
        {"555/123/4567", NumberKind::None},
        {"1+555-123-4567", NumberKind::None},
        // Not phones: dates, years, decimals, addresses, thousands.
        {"2024-01-15", NumberKind::None},
        {"15.01.2024", NumberKind::None},
        {"2019-2024", NumberKind::None},
        {"1999 - 2004", NumberKind::None},
        {"3.14159265", NumberKind::None},
        {"192.168.100.200", NumberKind::None},
        {"1.234.567", NumberKind::None},
        {"", NumberKind::None},
    };
    for (const auto& [text, kind] : cases)
        EXPECT_EQ(static_cast<int>(ClassifyNumber(text)), static_cast<int>(kind)) << '"' << text << '"';
}

// The items of a line whose words are separated by single spaces, each as
// its kind's name and the words it spans.
std::vector<std::string> ItemsOf(const std::string& Line, const std::vector<FindKind>& Kinds = DefaultFindKinds()) {
    std::vector<std::string> words;
    std::istringstream in(Line);
    for (std::string word; in >> word;)
        words.push_back(word);
    std::vector<std::string> items;
    for (const WordSpan& span : FindInLine(words, Kinds)) {
        std::string item = std::string(FindKindName(span.Kind)) + ":";
        for (std::size_t i = span.First; i <= span.Last; ++i)
            item += (i > span.First ? " " : "") + words[i];
        items.push_back(item);
    }
    return items;
}

TEST(ItemRules, ItemsSpanTheirWordsOnly) {
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases{
        {"Call +1 (555) 123-4567 today", {"phone:+1 (555) 123-4567"}},
        {"Tel: 555-123-4567.", {"phone:555-123-4567."}},
        {"Tel:+15551234567,", {"phone:Tel:+15551234567,"}},
        {"(call 555-123-4567)", {"phone:555-123-4567)"}},
        {"(555) 123-4567 or 555-765-4321", {"phone:(555) 123-4567", "phone:555-765-4321"}},
        {"\xE7\x94\xB5\xE8\xAF\x9D\xEF\xBC\x9A"
         "138 0013 8000\xE3\x80\x82",
         {"phone:\xE7\x94\xB5\xE8\xAF\x9D\xEF\xBC\x9A"
          "138 0013 8000\xE3\x80\x82"}},
        {"Card: 5555 5555 5555 4444.", {"card:5555 5555 5555 4444."}},
        {"\xE3\x80\x82"
         "3797-245679-98982",
         {"card:\xE3\x80\x82"
          "3797-245679-98982"}},
        {"Tel. (621) 885-5671: ok", {"phone:(621) 885-5671:"}},
        {"\xE7\x94\xB5\xE8\xAF\x9D"
         "13800138000\xE5\x8F\xB7",
         {"phone:\xE7\x94\xB5\xE8\xAF\x9D"
          "13800138000\xE5\x8F\xB7"}},
        {"order 7725 5953 5471 6208 sent", {}},
        // A Chinese comma after the last group of an order number.
        {"\xE5\x8F\xB7 7782 2570 2812 6773\xEF\xBC\x8C \xE9\x99\x84", {}},
        {"order 7480 9811 5572 O263, sent", {}},
        {"order 0263 7480-9811-5572", {}},
        {"card 4111 1111 1111 1111 and phone 555-123-4567", {"card:4111 1111 1111 1111", "phone:555-123-4567"}},
        {"IBAN DE89 3704 0044 0532 0130 00 please", {"iban:DE89 3704 0044 0532 0130 00"}},
        {"25 PL47 8336 3769 8173 395556109841, 12", {"iban:PL47 8336 3769 8173 395556109841,"}},
        {"mail a@example.com, web https://example.com.", {"email:a@example.com,", "url:https://example.com."}},
        // A link the reader cut in two at a dot.
        {"see www.acme-corp.net/files/report. pdf; now", {"url:www.acme-corp.net/files/report. pdf;"}},
        {"(https://statusteam .io/login); ok", {"url:(https://statusteam .io/login);"}},
        {"at https://example.com. Then", {"url:https://example.com."}},
        {"to iris 4504@eu.post.cn now", {"email:iris 4504@eu.post.cn"}},
        {"to david. Taylor@163.co.uk now", {"email:david. Taylor@163.co.uk"}},
        {"to david Taylor@163.co.uk now", {"email:Taylor@163.co.uk"}},
        {"see (jack. Taylor@example.co.uk).", {"email:(jack. Taylor@example.co.uk)."}},
        {"SPA RR+86 138 2152 4621", {"phone:RR+86 138 2152 4621"}},
        // A '+' begins a number of its own after another column's digits.
        {"7796 +86 138 5223 0810 support", {"phone:+86 138 5223 0810"}},
        {"7796 86 138 5223 0810 support", {}},
        // The '+' read as the Chinese 十 (ten) that it looks like.
        {"\xE7\x94\xB5\xE8\xAF\x9D \xE5\x8D\x81 86 139 6767 0698", {"phone:\xE5\x8D\x81 86 139 6767 0698"}},
        {"\xE5\x8D\x81"
         "86 139 6767 0698",
         {"phone:\xE5\x8D\x81"
          "86 139 6767 0698"}},
        {"\xE5\x8D\x81 \xE5\x8D\x81 86 139 6767 0698", {"phone:\xE5\x8D\x81 86 139 6767 0698"}},
        {"F/R6209 7764 9670 0985 925", {"card:F/R6209 7764 9670 0985 925"}},
        {"#4111 1111 1111 1111", {"card:#4111 1111 1111 1111"}},
        // Groups of 4-6-5, alone or with letters the reader ran into them.
        {"Card: 3723 008337 09649", {"card:3723 008337 09649"}},
        {"AIBR3772 266635 57342", {"card:AIBR3772 266635 57342"}},
        {"card 3772 266635 57342.", {"card:3772 266635 57342."}},
        {"ABC4111 1111 1111 1111", {"card:ABC4111 1111 1111 1111"}},
        {"order i725 7757336222529267", {}},
        {"order l725 7757336222529267", {}},
        {"(EMRE Re, 3723 008337 09649 48a, please", {"card:3723 008337 09649"}},
        {"order 7725 5953 5471 6208 5 sent", {}},
        {"order A1234 5678", {}},
        {"Mail: ann@example.com", {"email:ann@example.com"}},
        {"on 2024-01-15 at 10:30 for 1,299.00", {}},
        {"order 12345 of 3.14159265 in 2019-2024", {}},
        {"", {}},
    };
    for (const auto& [line, items] : cases)
        EXPECT_EQ(ItemsOf(line), items) << line;
}

TEST(ItemRules, OnlyTheKindsAskedAndACardIsNeverAPhone) {
    const std::string line = "4111 1111 1111 1111 jane@example.com 555-123-4567";
    EXPECT_EQ(ItemsOf(line, {FindKind::Phone}), (std::vector<std::string>{"phone:555-123-4567"}));
    EXPECT_EQ(ItemsOf(line, {FindKind::Email}), (std::vector<std::string>{"email:jane@example.com"}));
    EXPECT_EQ(ItemsOf(line, {}), (std::vector<std::string>{}));
    EXPECT_EQ(ItemsOf("ab jane@example.com", {FindKind::Text, FindKind::Email}),
              (std::vector<std::string>{"text:ab", "email:jane@example.com", "text:jane@example.com"}));
    // "请 勿 外传" (do not pass on) is one run of Chinese; "。6011" begins
    // in ASCII.
    EXPECT_EQ(
        ItemsOf("ok \xE8\xAF\xB7 \xE5\x8B\xBF \xE5\xA4\x96\xE4\xBC\xA0\xE3\x80\x82 6011 x", {FindKind::Text}),
        (std::vector<std::string>{"text:ok", "text:\xE8\xAF\xB7 \xE5\x8B\xBF \xE5\xA4\x96\xE4\xBC\xA0\xE3\x80\x82",
                                  "text:6011", "text:x"}));
}

} // namespace
