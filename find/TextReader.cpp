#include "find/TextReader.h"

#include "find/FindItems.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <array>
#include <utility>

// The reader's own OpenMP runtime (GCC's), whatever compiler builds us.
extern "C" void omp_set_max_active_levels(int MaxLevels) noexcept;
extern "C" void omp_set_num_threads(int Threads) noexcept;

namespace {

using tesseract::ResultIterator;
using tesseract::TessBaseAPI;

// The reader's settings: reading only, no files written, and no second
// reading of lines turned light on dark, which PageImage has already made
// dark on light.
constexpr std::array<std::pair<const char*, const char*>, 3> Settings{{
    {"tessedit_do_invert", "0"},
    {"debug_file", "/dev/null"},
    {"tessedit_write_images", "0"},
}};

// Debian's reader is built with OpenMP, which runs parts of each line's
// recognition on a team of up to four threads that spin while they wait.
// On a busy machine (a batch of --jobs, other programs) the spinning teams
// take the processors from each other: a page that one thread reads in 4 s
// took 474 s. So the reading thread runs no parallel region on more than
// itself; a batch reads its pictures at once instead.
void ReadOnThisThreadOnly() noexcept {
    omp_set_max_active_levels(0);
    omp_set_num_threads(1);
}

std::unique_ptr<TessBaseAPI> NewApi() noexcept {
    try {
        return std::make_unique<TessBaseAPI>();
    } catch (...) {
        return nullptr;
    }
}

bool InitApi(TessBaseAPI& Api, const std::string& Languages) noexcept {
    try {
        return Api.Init(nullptr, Languages.c_str(), tesseract::OEM_LSTM_ONLY) == 0;
    } catch (...) {
        return false;
    }
}

bool SetVariable(TessBaseAPI& Api, const char* Name, const char* Value) noexcept {
    try {
        return Api.SetVariable(Name, Value);
    } catch (...) {
        return false;
    }
}

// The resolution the reader is told, in dots per inch of the picture before
// it was enlarged. It sizes the reader's line finding: at 96 for a picture
// enlarged twice (192) it merged the rows of a ticket's column of small
// labels and lost the values beside them; at 72 it reads them, and mail,
// chat and tickets alike as well.
constexpr int PageResolution = 72;

bool SetPage(TessBaseAPI& Api, const PageImage& Page) noexcept {
    try {
        Api.SetPageSegMode(tesseract::PSM_AUTO);
        Api.SetImage(Page.Bits(), Page.Width(), Page.Height(), 1, Page.Width());
        Api.SetSourceResolution(PageResolution * Page.Scale());
        return true;
    } catch (...) {
        return false;
    }
}

// The part Box of the page set last, to be read as one line of text.
bool SetLine(TessBaseAPI& Api, const TRect& Box) noexcept {
    try {
        Api.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
        Api.SetRectangle(Box.Left, Box.Top, Box.Right - Box.Left, Box.Bottom - Box.Top);
        return true;
    } catch (...) {
        return false;
    }
}

bool Recognize(TessBaseAPI& Api, tesseract::ETEXT_DESC* Monitor) noexcept {
    try {
        return Api.Recognize(Monitor) == 0;
    } catch (...) {
        return false;
    }
}

std::unique_ptr<ResultIterator> Results(TessBaseAPI& Api) noexcept {
    try {
        return std::unique_ptr<ResultIterator>(Api.GetIterator());
    } catch (...) {
        return nullptr;
    }
}

// The word at the iterator: its text and box, and whether it begins a line.
// False when there is none or it cannot be told.
bool WordAt(const ResultIterator& At, ReadWord& Word, bool& NewLine) noexcept {
    try {
        const std::unique_ptr<char[]> text(At.GetUTF8Text(tesseract::RIL_WORD));
        if (!text ||
            !At.BoundingBox(tesseract::RIL_WORD, &Word.Box.Left, &Word.Box.Top, &Word.Box.Right, &Word.Box.Bottom))
            return false;
        Word.Text = text.get();
        NewLine = At.IsAtBeginningOf(tesseract::RIL_TEXTLINE);
        return true;
    } catch (...) {
        return false;
    }
}

bool NextWord(ResultIterator& At) noexcept {
    try {
        return At.Next(tesseract::RIL_WORD);
    } catch (...) {
        return false;
    }
}

void EndApi(TessBaseAPI& Api) noexcept {
    try {
        Api.End();
    } catch (...) {
        // Nothing is left to release that the reader's destructor would not.
    }
}

} // namespace

TextReader::TextReader(const std::string& Languages) : Api(NewApi()) {
    ReadOnThisThreadOnly();
    if (!Api || Languages.empty() || !InitApi(*Api, Languages)) {
        if (Api)
            EndApi(*Api);
        throw FindError("cannot load the text reader's language data \"" + Languages + "\"");
    }
    for (const auto& [name, value] : Settings)
        SetVariable(*Api, name, value);
}

TextReader::~TextReader() {
    if (Api)
        EndApi(*Api);
}

std::vector<ReadWord> TextReader::Read(const PageImage& Page, ReadingMonitor& Monitor) {
    if (!SetPage(*Api, Page) || !Recognize(*Api, Monitor.Monitor()))
        throw FindError("the text of the picture could not be read");
    return Words();
}

std::vector<ReadWord> TextReader::ReadAgain(const TRect& Box, const std::string& Allowed, ReadingMonitor& Monitor) {
    const bool read = SetVariable(*Api, "tessedit_char_whitelist", Allowed.c_str()) && SetLine(*Api, Box) &&
                      Recognize(*Api, Monitor.Monitor());
    SetVariable(*Api, "tessedit_char_whitelist", "");
    if (!read)
        throw FindError("the text of the picture could not be read");
    return Words();
}

std::vector<ReadWord> TextReader::Words() {
    std::vector<ReadWord> words;
    const std::unique_ptr<ResultIterator> at = Results(*Api);
    if (!at)
        return words;
    int line = -1;
    do {
        ReadWord word;
        bool newLine = false;
        if (!WordAt(*at, word, newLine))
            continue;
        line += newLine || line < 0 ? 1 : 0;
        word.Line = line;
        if (word.Text.find_first_not_of(" \t\n") != std::string::npos)
            words.push_back(std::move(word));
    } while (NextWord(*at));
    return words;
}
