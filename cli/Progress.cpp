#include "cli/Progress.h"

namespace {

// Erases from the cursor to the end of the line, so that a shorter name
// leaves nothing of a longer one behind.
const char* const ClearToEnd = "\x1b[K";

} // namespace

void Progress::Show(std::size_t Number, const std::string& Name) {
    if (!On)
        return;
    Err << '\r' << '[' << Number << '/' << Total << "] " << Name << ClearToEnd << std::flush;
    Shown = true;
}

void Progress::Clear() {
    if (On && Shown)
        Err << '\r' << ClearToEnd;
    Shown = false;
}

void Progress::Finish() {
    if (On && Shown)
        Err << '\n' << std::flush;
}
