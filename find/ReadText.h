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
//
// Where Again is given, it is called on the reader's thread with the words
// of the page, and the parts of the page it returns (in the page's pixels)
// are read again, each as one line made only of the characters of Allowed
// (TextReader::ReadAgain): their words come in Again, part i as line i.
struct PageText {
    std::vector<ReadWord> Words;
    std::vector<ReadWord> Again;
};
using PartsToReadAgain = std::function<std::vector<TRect>(const std::vector<ReadWord>& Words)>;
PageText ReadText(const PageImage& Page, const std::string& Languages, const std::function<void(int Percent)>& Progress,
                  const PartsToReadAgain& Again = {}, const std::string& Allowed = {});
