#pragma once

#include "find/PageImage.h"
#include "find/ReadWord.h"
#include "find/ReadingMonitor.h"

#include <memory>
#include <string>
#include <vector>

namespace tesseract {
class TessBaseAPI;
class ResultIterator;
} // namespace tesseract

// One reader of text (Tesseract's LSTM engine) for one page, used by one
// thread: made for its languages, it reads one page and is dropped. Every
// call into the reader is in a small function of its own that lets no
// exception out, and the reader calls nothing of ours that could throw, so
// no C++ exception passes through its frames.
class TextReader {
  public:
    // Loads the language data of Languages ('+' between them) from the
    // system's folder. Throws FindError when it cannot.
    explicit TextReader(const std::string& Languages);
    ~TextReader();
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    // The words of Page, in reading order, their boxes in the page's pixels;
    // empty words (blanks) are left out. Monitor tells the progress and can
    // stop the reading, which then returns the words read so far. Throws
    // FindError when the reader fails.
    std::vector<ReadWord> Read(const PageImage& Page, ReadingMonitor& Monitor);
    // The words of the part Box (in the page's pixels) of the page read
    // last, read again as one line of text made only of the characters of
    // Allowed; their boxes in the page's pixels, all on line 0.
    std::vector<ReadWord> ReadAgain(const TRect& Box, const std::string& Allowed, ReadingMonitor& Monitor);

  private:
    std::vector<ReadWord> Words();

    std::unique_ptr<tesseract::TessBaseAPI> Api;
};
