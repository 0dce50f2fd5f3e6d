#pragma once

#include "FindWriter.h"

#include <QColor>

#include <string>

// The colours of a light or a dark theme of a mail, chat or ticket program.
struct FindTheme {
    std::string Name;
    QColor Background;
    QColor Panel;
    QColor Text;
    QColor Muted;
    QColor Link;
    QColor Rule;
    QColor Mine;
    QColor MineText;
    QColor Theirs;
    QColor TheirsText;
};

FindTheme FindLightTheme();
FindTheme FindDarkTheme();

// The three screens, each filling Writer's scene: a mail program (folders,
// a list of messages, one message open), a chat (contacts, bubbles of both
// sides) and a support ticket (fields, description, comments). English and
// Chinese text at 11 to 20 pixels, with items and decoys among it.
void DrawMail(FindWriter& Writer, const FindTheme& Theme);
void DrawChat(FindWriter& Writer, const FindTheme& Theme);
void DrawTicket(FindWriter& Writer, const FindTheme& Theme);
