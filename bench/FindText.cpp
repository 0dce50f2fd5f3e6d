/*
 * Makes up contact details, look-alike numbers and filler words from fixed word lists and a small
 * random generator. Each random choice goes through Below, which takes one number from Next, and
 * Next moves the single State on, so a draw added or dropped in one place shifts what later calls
 * return. Pick, Digits and Letters supply the random parts, which the public methods join into
 * whole strings. Card and Iban draw the body first and compute its check digits from it with
 * LuhnDigit and IbanCheck, while Decoy uses LuhnDigit to make a number that fails the check.
 */
#include "FindText.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Pick draws an index into the list, so adding, removing or moving an entry changes which words a
// seed yields, though not how many numbers are drawn.
const std::vector<const char*> EnglishVocabulary = {
    "the",     "order",    "account",  "payment", "thanks",   "please",  "update",  "meeting",  "report",   "invoice",
    "team",    "project",  "tomorrow", "morning", "shipping", "refund",  "details", "attached", "review",   "customer",
    "support", "issue",    "resolved", "waiting", "reply",    "before",  "after",   "weekend",  "office",   "delivery",
    "address", "changed",  "confirm",  "booking", "flight",   "hotel",   "price",   "agreed",   "schedule", "client",
    "we",      "you",      "they",     "can",     "will",     "should",  "would",   "have",     "been",     "with",
    "from",    "about",    "into",     "over",    "again",    "still",   "just",    "only",     "really",   "quite",
    "new",     "old",      "good",     "great",   "small",    "large",   "quick",   "final",    "second",   "third",
    "call",    "send",     "check",    "ask",     "take",     "keep",    "find",    "leave",    "bring",    "write",
    "package", "warranty", "screen",   "battery", "laptop",   "printer", "router",  "cable",    "folder",   "file",
    "Monday",  "Friday",   "London",   "Berlin",  "Shanghai", "weekly",  "monthly", "budget",   "contract", "draft",
};

const std::vector<const char*> ChineseVocabulary = {
    "你好", "谢谢", "请",   "我们",   "明天", "上午",   "下午",   "订单", "付款", "发票", "客户",
    "已经", "处理", "退款", "地址",   "修改", "确认",   "会议",   "报告", "附件", "项目", "时间",
    "联系", "问题", "解决", "等待",   "回复", "发货",   "快递",   "收到", "没有", "可以", "需要",
    "这个", "那个", "一下", "麻烦",   "帮忙", "看看",   "安排",   "预订", "航班", "酒店", "价格",
    "合同", "草稿", "周末", "办公室", "电脑", "打印机", "路由器", "文件", "部门", "经理", "同事",
};

// Email turns the first letter to lower case by arithmetic on its code, so every name here has to
// start with a capital from A to Z.
const std::vector<const char*> GivenNames = {"Anna",  "Ben",   "Chloe", "David", "Emma",  "Felix",
                                             "Grace", "Henry", "Iris",  "Jack",  "Laura", "Marco"};
const std::vector<const char*> FamilyNames = {"Miller", "Schmidt", "Novak",  "Garcia",   "Taylor", "Brown",
                                              "Weber",  "Rossi",   "Dubois", "Kowalski", "Smith",  "Moreau"};
const std::vector<const char*> ChineseNames = {"王伟", "李娜", "张敏", "刘洋", "陈静", "杨帆",
                                               "赵磊", "黄丽", "周杰", "吴芳", "徐明", "孙悦"};

// A country's code and the layout of its basic bank account number: 'n'
// for a digit, 'a' for a capital letter.
struct IbanCountry {
    const char* Code;
    const char* Layout;
};
// A whole IBAN is four characters longer than its layout, for the country code and the two check
// digits in front: the 14 of NL give 18.
const std::array<IbanCountry, 10> IbanCountries = {{
    {"DE", "nnnnnnnnnnnnnnnnnn"},
    {"GB", "aaaannnnnnnnnnnnnn"},
    {"FR", "nnnnnnnnnnnnnnnnnnnnnnn"},
    {"NL", "aaaannnnnnnnnn"},
    {"ES", "nnnnnnnnnnnnnnnnnnnn"},
    {"IT", "annnnnnnnnnnnnnnnnnnnnn"},
    {"CH", "nnnnnnnnnnnnnnnnn"},
    {"BE", "nnnnnnnnnnnn"},
    {"AT", "nnnnnnnnnnnnnnnn"},
    {"PL", "nnnnnnnnnnnnnnnnnnnnnnnn"},
}};

// Adds up the digits from the right, doubling every second one; DoubleLast tells whether the
// doubling starts with the rightmost. Digits must hold '0' to '9' only, as each character's value
// is found by subtraction.
int LuhnSum(const std::string& Digits, bool DoubleLast) {
    int sum = 0;
    bool doubled = DoubleLast;
    for (auto digit = Digits.rbegin(); digit != Digits.rend(); ++digit) {
        int value = *digit - '0';
        if (doubled) {
            // A doubled value above 9 counts as the sum of its two digits, which equals taking 9
            // off: 8 gives 16, and both 1 + 6 and 16 - 9 are 7.
            value = value * 2 > 9 ? value * 2 - 9 : value * 2;
        }
        sum += value;
        doubled = !doubled;
    }
    return sum;
}

} // namespace

// The seed is mixed first: splitmix64's states of nearby seeds would
// otherwise be the same sequence a few steps apart.
FindText::FindText(std::uint64_t Seed) : State(Seed) {
    // The step that Next adds to State is overwritten by the mixed number it returns, and the
    // first draw goes on from that.
    State = Next();
}

// splitmix64: small, fast and the same everywhere.
std::uint64_t FindText::Next() {
    // State advances by a fixed odd constant and wraps round at 64 bits, so it passes through
    // every 64-bit value before it repeats. The lines below scramble a copy and leave State alone.
    std::uint64_t z = (State += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// The remainder lies between 0 and Count - 1, and a Count of 0 would divide by zero. Low numbers
// are favoured when Count does not divide 2^64, but for counts as small as those here the
// difference is negligible.
int FindText::Below(int Count) {
    return static_cast<int>(Next() % static_cast<std::uint64_t>(Count));
}

// Below(100) gives 0 to 99, so a Percent of 0 is never true and 100 is always true; one number is
// drawn either way.
bool FindText::Chance(int Percent) {
    return Below(100) < Percent;
}

// The pointer is returned by value, so it outlives a list written in the call itself, as in
// Pick({",", "."}): the string literals it points to last as long as the program.
const char* FindText::Pick(const std::vector<const char*>& Choices) {
    return Choices[static_cast<std::size_t>(Below(static_cast<int>(Choices.size())))];
}

// The first digit may be 0, so callers that need another one put it in front themselves.
std::string FindText::Digits(int Count) {
    std::string digits;
    for (int i = 0; i < Count; ++i) {
        digits += static_cast<char>('0' + Below(10));
    }
    return digits;
}

std::string FindText::Letters(int Count, bool Upper) {
    std::string letters;
    for (int i = 0; i < Count; ++i) {
        letters += static_cast<char>((Upper ? 'A' : 'a') + Below(26));
    }
    return letters;
}

// Cuts Digits from the left into runs of the given lengths, which should add up to its size:
// digits beyond their sum are left out, and a group starting past the end makes substr throw.
std::string FindText::Grouped(const std::string& Digits, const std::vector<int>& Groups, char Separator) {
    std::string grouped;
    std::size_t at = 0;
    for (int group : Groups) {
        if (!grouped.empty()) {
            grouped += Separator;
        }
        grouped += Digits.substr(at, static_cast<std::size_t>(group));
        at += static_cast<std::size_t>(group);
    }
    return grouped;
}

// Once a digit is appended, the present last one is second from the right, hence the doubling from
// there. For "4012" the sum is 4 + 1 + 0 + 4 = 9, so the digit is 1. The outer remainder turns 10
// into 0 when the sum is already a multiple of ten.
char FindText::LuhnDigit(const std::string& Digits) {
    return static_cast<char>('0' + (10 - LuhnSum(Digits, true) % 10) % 10);
}

// Works out the remainder by 97 of the account number followed by the country and "00" in place of
// the check digits. For "DE" and "1" it goes 1, 113 to 16, 1614 to 62, 620 to 38, 380 to 89, and
// 98 - 89 gives "09".
std::string FindText::IbanCheck(const std::string& Country, const std::string& Bban) {
    int rest = 0;
    for (char c : Bban + Country + "00") {
        const int value = c >= 'A' && c <= 'Z' ? c - 'A' + 10 : c - '0';
        // A letter stands for two decimal digits, 10 to 35, so it shifts the number by 100 and not
        // by 10. Taking the remainder at every character keeps the value within an int however
        // long the number is.
        rest = (value >= 10 ? rest * 100 + value : rest * 10 + value) % 97;
    }
    // With rest between 0 and 96 this is 2 to 98, so two digits always hold it, the first being 0
    // at times.
    const int check = 98 - rest;
    return {static_cast<char>('0' + check / 10), static_cast<char>('0' + check % 10)};
}

std::string FindText::Email() {
    const std::vector<const char*> domains = {"example", "mail", "post", "acme-corp", "qq",
                                              "company", "shop", "163",  "outlook",   "team"};
    const std::vector<const char*> tops = {"com", "org", "net", "de", "cn", "co.uk", "io", "fr"};
    std::string local = Pick(GivenNames);
    local[0] = static_cast<char>(local[0] - 'A' + 'a');
    switch (Below(5)) {
    case 0:
        // The family name keeps its capital, so addresses of mixed case occur, such as
        // "anna.Miller".
        local += "." + std::string(Pick(FamilyNames));
        break;
    case 1:
        local += "_" + Digits(2 + Below(3));
        break;
    case 2:
        local += "+" + Letters(4, false);
        break;
    case 3:
        local += "-" + Letters(1 + Below(3), false);
        break;
    default:
        local += Digits(1 + Below(2));
        break;
    }
    std::string domain = Pick(domains);
    if (Chance(25)) {
        domain = std::string(Pick({"eu", "mx", "support", "cs"})) + "." + domain;
    }
    return local + "@" + domain + "." + Pick(tops);
}

std::string FindText::Phone() {
    switch (Below(6)) {
    case 0:
        return Digits(3) + "-" + Digits(4);
    case 1:
        return "(" + Digits(3) + ") " + Digits(3) + "-" + Digits(4);
    case 2:
        return std::string("1") + Pick({"38", "39", "86", "59"}) + Digits(8);
    case 3:
        return "+86 1" + std::string(Pick({"38", "39", "86"})) + " " + Digits(4) + " " + Digits(4);
    case 4:
        return "0" + Digits(2) + "-" + Digits(4) + "-" + Digits(4);
    default: {
        // 7 to 15 digits: a country code of one or two, the rest in groups
        // of two to four.
        const int country = 1 + Below(2);
        // The total of 7 to 15 digits includes the country code: a total of 7 with a code of two
        // leaves 5 here.
        int rest = 7 + Below(9) - country;
        std::string number = "+" + std::to_string(1 + Below(9)) + (country == 2 ? Digits(1) : "");
        while (rest > 0) {
            // Four digits or fewer go out as one group, so rest ends at exactly 0. Five left may
            // split into 4 and a last group of 1.
            const int group = rest <= 4 ? rest : 2 + Below(3);
            number += " " + Digits(group);
            rest -= group;
        }
        return number;
    }
    }
}

std::string FindText::Card() {
    struct Shape {
        const char* Prefix;
        std::vector<int> Groups;
    };
    const std::array<Shape, 6> shapes = {{
        {"4", {4, 4, 4, 4}},
        {"5", {4, 4, 4, 4}},
        {"37", {4, 6, 5}},
        {"4", {4, 3, 3, 3}},
        {"62", {4, 4, 4, 4, 3}},
        {"6011", {4, 4, 4, 4}},
    }};
    const Shape& shape = shapes[static_cast<std::size_t>(Below(static_cast<int>(shapes.size())))];
    int length = 0;
    for (int group : shape.Groups) {
        length += group;
    }
    std::string digits = shape.Prefix;
    // One place is kept free for the check digit: "37" with groups 4, 6 and 5 makes 15 digits, of
    // which 12 are drawn here.
    digits += Digits(length - static_cast<int>(digits.size()) - 1);
    digits += LuhnDigit(digits);
    // Of four equal chances, one gives plain digits, one dashes and two spaces.
    switch (Below(4)) {
    case 0:
        return digits;
    case 1:
        return Grouped(digits, shape.Groups, '-');
    default:
        return Grouped(digits, shape.Groups, ' ');
    }
}

std::string FindText::Iban() {
    const IbanCountry& country = IbanCountries[static_cast<std::size_t>(Below(static_cast<int>(IbanCountries.size())))];
    std::string bban;
    for (const char* kind = country.Layout; *kind != '\0'; ++kind) {
        bban += *kind == 'a' ? Letters(1, true) : Digits(1);
    }
    std::string iban = country.Code + IbanCheck(country.Code, bban) + bban;
    if (Chance(40)) {
        return iban;
    }
    std::string grouped;
    // The last group is shorter when the length is no multiple of four, as substr stops at the
    // end: 18 characters end in a group of two.
    for (std::size_t at = 0; at < iban.size(); at += 4) {
        grouped += (at == 0 ? "" : " ") + iban.substr(at, 4);
    }
    return grouped;
}

std::string FindText::Url() {
    const std::vector<const char*> hosts = {"example.com", "docs.example.org", "shop.acme-corp.net", "status.team.io",
                                            "www.example.cn"};
    const std::vector<const char*> paths = {"",           "/login",    "/orders/48213",    "/help/reset-password",
                                            "/s?q=cable", "/t/9f3a2c", "/files/report.pdf"};
    std::string url;
    switch (Below(3)) {
    case 0:
        url = "http://" + std::string(Pick(hosts));
        break;
    case 1:
        url = "https://" + std::string(Pick(hosts));
        break;
    default:
        url = "www." + std::string(Pick({"example.com", "acme-corp.net", "team.io", "shop.cn"}));
        break;
    }
    return url + Pick(paths);
}

std::string FindText::Decoy(std::string& Kind) {
    const std::array<const char*, 5> kinds = {"date", "time", "price", "order", "short"};
    const auto asked = std::find(kinds.begin(), kinds.end(), Kind);
    // The case numbers are positions in kinds, so the two must keep the same order. A kind is
    // drawn only when Kind names none of them.
    switch (asked == kinds.end() ? Below(5) : static_cast<int>(asked - kinds.begin())) {
    case 0:
        Kind = "date";
        return Pick({"2026-12-26", "26/12/2026", "12/26/26", "Dec 26, 2026", "2026年12月26日", "2027-01-05"});
    case 1:
        Kind = "time";
        // Starting at 10 gives two digits without padding: hours 10 to 23, minutes and seconds 10
        // to 59.
        return std::to_string(10 + Below(14)) + ":" + std::to_string(10 + Below(50)) +
               (Chance(30) ? ":" + std::to_string(10 + Below(50)) : "");
    case 2:
        Kind = "price";
        return std::string(Pick({"$", "€", "¥", "USD "})) + std::to_string(1 + Below(9)) + "," + Digits(3) + "." +
               Digits(2);
    case 3: {
        Kind = "order";
        std::string digits = "7" + Digits(14);
        // Moves the right check digit on by 1 to 9, never by 10, so the result always differs from
        // it: a right digit of 3 moved by 9 gives 2. Grouped by four, the number still has the
        // shape of a card number.
        digits += static_cast<char>('0' + (LuhnDigit(digits) - '0' + 1 + Below(9)) % 10);
        return Chance(50) ? digits : Grouped(digits, {4, 4, 4, 4}, ' ');
    }
    default:
        Kind = "short";
        // Two to five digits, with at most one more in the prefix, stay below the seven that Phone
        // starts from.
        return Pick({"#", "No. ", "TCK-", "v2.", "ext. ", "PR "}) + Digits(2 + Below(4));
    }
}

std::vector<std::string> FindText::EnglishWords(int Count) {
    std::vector<std::string> words;
    for (int i = 0; i < Count; ++i) {
        std::string word = Pick(EnglishVocabulary);
        if (Chance(8)) {
            // The mark becomes part of the word's own string, with no space between.
            word += Pick({",", "."});
        }
        words.push_back(word);
    }
    return words;
}

std::string FindText::ChineseClause() {
    std::string clause;
    const int count = 2 + Below(4);
    for (int i = 0; i < count; ++i) {
        clause += Pick(ChineseVocabulary);
    }
    return clause + (Chance(50) ? Pick({"，", "。"}) : "");
}

std::string FindText::Name(bool Chinese) {
    if (Chinese) {
        return Pick(ChineseNames);
    }
    return std::string(Pick(GivenNames)) + " " + Pick(FamilyNames);
}
