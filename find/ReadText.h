#pragma once

#include "find/PageImage.h"
#include "find/ReadWord.h"

#include <functional>
#include <string>
#include <vector>

// Reads the words of Page with a new TextReader for Languages, which works
// on a thread of its own while the calling thread waits and tells Progress
// each rise of the reader's percent (0 to 100) there, outside the reader's
// calls. When Progress throws, the reader is stopped and waited for, and the
// exception leaves ReadText. Throws FindError as TextReader does.
std::vector<ReadWord> ReadText(const PageImage& Page, const std::string& Languages,
                               const std::function<void(int Percent)>& Progress);
