#pragma once

#include "document/MosaicBrush.h"

#include <string>

// One word as the reader gave it: its text (UTF-8), its box in the pixels of
// the page it read, and the number of its line, counted from 0 in reading
// order.
struct ReadWord {
    std::string Text;
    TRect Box;
    int Line = 0;
};
