/*
 * Draws three screens at fixed columns that suit a scene 1920 pixels wide, each through helpers
 * that work down one column. A helper queues text on the writer (Literal, Words, Sentence, Item,
 * Decoy), then Write draws it and returns the y from which the next line is placed. Sizes,
 * languages and counts are drawn from the writer's FindText, so adding or moving one random draw
 * can change the rest of the picture. Areas are filled before their text, since a later fill would
 * paint over it.
 */
#include "FindLayouts.h"

#include <algorithm>

namespace {

// A size of interface text: 11 to 20 pixels.
int TextSize(FindText& Text) {
    // Each call draws a new size, so a caller that wants one size for a whole column has to keep
    // the result.
    return 11 + Text.Below(10);
}

// The pieces of Layout and its bounds moved by (Dx, Dy).
void Shift(FindLayout& Layout, int Dx, int Dy) {
    for (FindPlaced& placed : Layout.Pieces) {
        // The pieces hold absolute points, so they must move together with Bounds, or a bubble
        // filled from Bounds would part from its text.
        placed.At += QPoint(Dx, Dy);
    }
    Layout.Bounds.translate(Dx, Dy);
}

// A one-pixel rule across Width from (X, Y).
void Rule(FindWriter& Writer, const FindTheme& Theme, int X, int Y, int Width) {
    Writer.Scene().Fill(QRect(X, Y, Width, 1), Theme.Rule);
}

// The folder pane of the mail program, English or Chinese names.
void MailFolders(FindWriter& Writer, const FindTheme& Theme) {
    const int size = TextSize(Writer.Text());
    Writer.Scene().Fill(QRect(0, 48, 220, Writer.Scene().Height() - 48), Theme.Panel);
    int y = 70;
    for (const char* folder : {"Inbox", "收件箱", "Sent", "Drafts", "草稿箱", "Archive", "Spam", "Trash"}) {
        Writer.Literal(folder);
        // The first byte of a Chinese name in UTF-8 is above 127 and so negative where char is
        // signed: 收 starts with 230, read as -26. That picks the Chinese font.
        y = Writer.Write(FindFont(folder[0] < 0, size), Theme.Text, 24, y, 180) + 14;
    }
}

// The list of messages: sender and time, subject, a line of the message.
void MailList(FindWriter& Writer, const FindTheme& Theme) {
    FindText& text = Writer.Text();
    const int size = TextSize(text);
    // Entries start only above this line, which keeps seven lines free for the last one and its
    // wrapped text. Size 20 in a scene 1080 high gives 1080 - 7 * 28 = 884.
    const int bottom = Writer.Scene().Height() - 7 * (size + 8);
    for (int y = 64; y < bottom;) {
        const bool chinese = text.Chance(30);
        Writer.Literal(text.Name(chinese));
        // Write moves y below the sender, but the time belongs beside the sender, so the entry's
        // top is kept.
        const int top = y;
        y = Writer.Write(FindFont(chinese, size), Theme.Text, 236, y, 300);
        Writer.Decoy(chinese, "time"); // a column too narrow for longer decoys
        Writer.Write(FindFont(chinese, size - 1), Theme.Muted, 560, top, 120);
        if (chinese) {
            Writer.Chinese();
        } else {
            Writer.Words(2 + text.Below(4));
        }
        y = Writer.Write(FindFont(chinese, size), Theme.Text, 236, y + 2, 440);
        Writer.Sentence(chinese);
        y = Writer.Write(FindFont(chinese, size - 1), Theme.Muted, 236, y + 2, 440) + 8;
        Rule(Writer, Theme, 230, y, 460);
        // One pixel for the rule and eight of space below it, the same as above it.
        y += 9;
    }
}

// The open message: header fields, paragraphs, a signature.
void MailMessage(FindWriter& Writer, const FindTheme& Theme) {
    FindText& text = Writer.Text();
    const int size = TextSize(text);
    const QFont font = FindFont(false, size);
    Writer.Literal("From: " + text.Name(false));
    Writer.Item("email", false);
    int y = Writer.Write(font, Theme.Text, 730, 70, 1150) + 6;
    Writer.Literal("To:");
    Writer.Item("email", false);
    Writer.Item("email", false);
    y = Writer.Write(font, Theme.Muted, 730, y, 1150) + 6;
    Writer.Literal("Date:");
    Writer.Decoy(false);
    y = Writer.Write(font, Theme.Muted, 730, y, 1150) + 6;
    Writer.Literal("Subject:");
    Writer.Words(3 + text.Below(5));
    // Two pixels larger than the header but never above 20: size 19 gives 20, not 21.
    y = Writer.Write(FindFont(false, std::min(20, size + 2)), Theme.Text, 730, y, 1150) + 14;
    Rule(Writer, Theme, 720, y, 1170);
    const int bodySize = TextSize(text);
    // The space kept below holds the last paragraph and the signature, which follows wherever the
    // paragraphs end. Text size 20 leaves 12 * 26 = 312 pixels.
    const int bottom = Writer.Scene().Height() - 12 * (bodySize + 6);
    for (y += 16; y < bottom;) {
        const bool chinese = text.Chance(35);
        for (int count = 2 + text.Below(3); count > 0; --count) {
            Writer.Sentence(chinese);
        }
        y = Writer.Write(FindFont(chinese, bodySize), Theme.Text, 730, y, 1120) + bodySize;
    }
    Writer.Literal("--");
    y = Writer.Write(FindFont(false, bodySize), Theme.Muted, 730, y, 1120);
    for (const char* kind : {"phone", "url", text.Chance(50) ? "iban" : "card"}) {
        // kind is a plain pointer; the std::string makes == compare the characters instead of the
        // addresses.
        Writer.Literal(kind == std::string("phone") ? "Tel." : kind == std::string("url") ? "Web" : "Account");
        Writer.Item(kind, false);
        y = Writer.Write(FindFont(false, bodySize), Theme.Muted, 730, y, 1120);
    }
}

// The contacts of the chat: name and time, the last message.
void ChatContacts(FindWriter& Writer, const FindTheme& Theme) {
    FindText& text = Writer.Text();
    Writer.Scene().Fill(QRect(0, 0, 380, Writer.Scene().Height()), Theme.Panel);
    const int size = TextSize(text);
    for (int y = 20; y < Writer.Scene().Height() - 6 * (size + 8);) {
        const bool chinese = text.Chance(40);
        // A radius of 18 on a square of 36 gives a circle.
        Writer.Scene().Fill(QRect(16, y + 2, 36, 36), Theme.Mine, 18);
        Writer.Literal(text.Name(chinese));
        const int top = y;
        y = Writer.Write(FindFont(chinese, size), Theme.Text, 64, y, 220);
        Writer.Decoy(chinese, "time");
        Writer.Write(FindFont(chinese, size - 1), Theme.Muted, 290, top, 90);
        if (text.Chance(50)) {
            Writer.Sentence(chinese);
        } else if (chinese) {
            Writer.Chinese();
        } else {
            Writer.Words(3 + text.Below(3));
        }
        // Keeps at least two text sizes for the message, so a short one does not pull the next
        // contact up against the circle. At size 11 the next contact starts at least 2 + 22 + 16 =
        // 40 pixels below the name.
        y = std::max(y + 2 + 2 * size, Writer.Write(FindFont(chinese, size - 1), Theme.Muted, 64, y + 2, 300)) + 16;
    }
}

// One bubble of the chat at Y, on the right for the user's own messages;
// returns the bottom of the bubble.
int ChatBubble(FindWriter& Writer, const FindTheme& Theme, int Y) {
    FindText& text = Writer.Text();
    const bool mine = text.Chance(50);
    const bool chinese = text.Chance(35);
    for (int count = 1 + text.Below(2); count > 0; --count) {
        Writer.Sentence(chinese);
    }
    // Laid out at the origin first: the place of a right-hand bubble depends on the width of its
    // text, and the bubble must be filled before the text is drawn.
    FindLayout layout = Writer.Lay(FindFont(chinese, TextSize(text)), 0, 0, 620);
    // Text 300 wide in an own message starts at 1880 - 300 - 16 = 1564; with the padding of 14 the
    // bubble then ends just short of 1880. Other messages start at 436.
    const int x = mine ? 1880 - layout.Bounds.width() - 16 : 420 + 16;
    Shift(layout, x, Y + 10);
    Writer.Scene().Fill(layout.Bounds.adjusted(-14, -10, 14, 10), mine ? Theme.Mine : Theme.Theirs, 14);
    // A link in a bubble takes the bubble's text colour, as chat programs
    // draw it: the link colour on the blue of the user's own bubbles could
    // hardly be read.
    Writer.Scene().Draw(layout, mine ? Theme.MineText : Theme.TheirsText, false);
    // QRect's bottom is its last row, so this is the last row of the filled bubble, padding
    // included.
    return layout.Bounds.bottom() + 10;
}

// The open chat: its header, bubbles, the line to type in.
void ChatMessages(FindWriter& Writer, const FindTheme& Theme) {
    FindText& text = Writer.Text();
    const int height = Writer.Scene().Height();
    Writer.Literal(text.Name(false));
    Writer.Item("phone", false);
    Writer.Write(FindFont(false, TextSize(text)), Theme.Text, 420, 22, 1000);
    Rule(Writer, Theme, 380, 64, 1540);
    // The last bubble starts above height - 300 and so has at least 230 pixels before the typing
    // strip at height - 70. The strip is filled afterwards and would hide a longer bubble, whose
    // runs would still stand in the truth.
    for (int y = 84; y < height - 300;) {
        y = ChatBubble(Writer, Theme, y) + 14 + text.Below(10);
    }
    Writer.Scene().Fill(QRect(380, height - 70, 1540, 70), Theme.Panel);
    Writer.Literal(text.Chance(50) ? "Type a message" : "输入消息");
    // The prompt may be in either language, so the Chinese font serves both.
    Writer.Write(FindFont(true, 14), Theme.Muted, 420, height - 46, 600);
}

// One field of the ticket: its label and its value, an item or a decoy.
// Kind names a decoy when it is not an item's kind.
int TicketField(FindWriter& Writer, const FindTheme& Theme, int Y, int Size, const char* Label,
                const std::string& Kind) {
    Writer.Literal(Label);
    // The returned y is dropped because the value goes on the same line; the value alone sets
    // where the next field starts.
    Writer.Write(FindFont(Label[0] < 0, Size), Theme.Muted, 40, Y, 170);
    // These are the decoy kinds of DrawTicket's table. A new decoy kind has to be added here too,
    // or it would be passed to Item.
    if (Kind == "date" || Kind == "time" || Kind == "price" || Kind == "order" || Kind == "short") {
        Writer.Decoy(false, Kind);
    } else {
        Writer.Item(Kind, false);
    }
    return Writer.Write(FindFont(false, Size), Theme.Text, 220, Y, 540) + 14;
}

// A comment of the ticket: author and date, its text.
int TicketComment(FindWriter& Writer, const FindTheme& Theme, int Y, int Size) {
    FindText& text = Writer.Text();
    const bool chinese = text.Chance(35);
    Writer.Literal(text.Name(chinese));
    Writer.Decoy(chinese);
    const int y = Writer.Write(FindFont(chinese, Size), Theme.Muted, 840, Y, 1040) + 4;
    for (int count = 1 + text.Below(3); count > 0; --count) {
        Writer.Sentence(chinese);
    }
    const int bottom = Writer.Write(FindFont(chinese, Size), Theme.Text, 840, y, 1040) + 10;
    Rule(Writer, Theme, 830, bottom, 1060);
    return bottom + 12;
}

} // namespace

// The values fill FindTheme by position, in the order of its fields. Two swapped colours would
// still compile, so a new field needs its value at the same place here and in FindDarkTheme.
FindTheme FindLightTheme() {
    return {"light",
            QColor(255, 255, 255),
            QColor(246, 248, 250),
            QColor(31, 35, 40),
            QColor(87, 96, 106),
            QColor(9, 105, 218),
            QColor(216, 222, 228),
            QColor(11, 147, 246),
            QColor(255, 255, 255),
            QColor(233, 233, 235),
            QColor(20, 20, 20)};
}

FindTheme FindDarkTheme() {
    return {"dark",
            QColor(30, 30, 30),
            QColor(37, 37, 38),
            QColor(230, 230, 230),
            QColor(157, 165, 180),
            QColor(88, 166, 255),
            QColor(60, 60, 64),
            QColor(10, 132, 255),
            QColor(255, 255, 255),
            QColor(58, 58, 60),
            QColor(242, 242, 242)};
}

void DrawMail(FindWriter& Writer, const FindTheme& Theme) {
    Writer.Scene().Fill(QRect(0, 0, Writer.Scene().Width(), 48), Theme.Panel);
    Writer.Literal("Mail Inbox Compose Search");
    Writer.Write(FindFont(false, 15), Theme.Text, 24, 15, 600);
    MailFolders(Writer, Theme);
    MailList(Writer, Theme);
    // Stands between the list, whose rules end at x 690, and the message, which starts at 720.
    Writer.Scene().Fill(QRect(700, 48, 1, Writer.Scene().Height() - 48), Theme.Rule);
    MailMessage(Writer, Theme);
}

void DrawChat(FindWriter& Writer, const FindTheme& Theme) {
    ChatContacts(Writer, Theme);
    ChatMessages(Writer, Theme);
}

void DrawTicket(FindWriter& Writer, const FindTheme& Theme) {
    FindText& text = Writer.Text();
    Writer.Scene().Fill(QRect(0, 0, Writer.Scene().Width(), 56), Theme.Panel);
    Writer.Decoy(false);
    Writer.Literal("Open Priority: high 工单");
    Writer.Write(FindFont(true, 16), Theme.Text, 40, 18, 900);
    const int size = TextSize(text);
    int y = 90;
    // The refund kind is drawn while the list is built, before any field is written; moving that
    // draw into the loop would change the order of the random numbers.
    for (const auto& [label, kind] :
         std::initializer_list<std::pair<const char*, const char*>>{{"Customer email", "email"},
                                                                    {"电话", "phone"},
                                                                    {"Card", "card"},
                                                                    {"IBAN", "iban"},
                                                                    {"Website", "url"},
                                                                    {"Order", "order"},
                                                                    {"Backup email", "email"},
                                                                    {"Mobile", "phone"},
                                                                    {"Refund to", text.Chance(50) ? "iban" : "card"},
                                                                    {"Amount", "price"},
                                                                    {"Created", "date"},
                                                                    {"Updated", "time"},
                                                                    {"Ticket", "short"},
                                                                    {"Page", "url"}}) {
        y = TicketField(Writer, Theme, y, size, label, kind);
    }
    // One paragraph in each language, 720 wide, so that it ends at x 760 like the values above and
    // stays clear of the comments at 840.
    for (const bool chinese : {false, true}) {
        for (int count = 3; count > 0; --count) {
            Writer.Sentence(chinese);
        }
        y = Writer.Write(FindFont(chinese, size), Theme.Text, 40, y + 10, 720) + 10;
    }
    const int commentSize = TextSize(text);
    // The comments start at the top again, beside the fields. TicketComment returns the next top,
    // which moves the loop on; size 20 stops new comments at 1080 - 260 = 820.
    for (int top = 90; top < Writer.Scene().Height() - 10 * (commentSize + 6);) {
        top = TicketComment(Writer, Theme, top, commentSize);
    }
}
