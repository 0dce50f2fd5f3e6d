#pragma once

#include "Options.h"

#include <ostream>
#include <string>

// Where the commands write: results to out, errors and progress to err.
struct Console {
    std::ostream& out;
    std::ostream& err;
    // True when err is a terminal: only then does a batch show progress.
    bool errIsTerminal = false;
};

// Each command works through its pictures one by one; a picture that cannot
// be read or written is reported on err as "quilto-cli: NAME: MESSAGE" and
// the others go on. Returns the exit status: 0 when every picture
// succeeded, 1 when any failed.
int RunCommand(const Options& options, Console& console);
