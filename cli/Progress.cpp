#include "cli/Progress.h"

namespace {

// Erases from the cursor to the end of the line, so that a shorter name
// leaves nothing of a longer one behind.
const char* const ClearToEnd = "\x1b[K";

} // namespace

void Progress::Show(std::size_t number, const std::string& name) {
    if (!on)
        return;
    err << '\r' << '[' << number << '/' << total << "] " << name << ClearToEnd << std::flush;
    shown = true;
}

void Progress::Clear() {
    if (on && shown)
        err << '\r' << ClearToEnd;
    shown = false;
}

void Progress::Finish() {
    if (on && shown)
        err << '\n' << std::flush;
}
