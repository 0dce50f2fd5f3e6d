#pragma once

#include "cli/Options.h"

#include <istream>
#include <ostream>
#include <string>

// Where the commands read and write: the picture named "-" from in, results
// and the picture written to "-" to out, errors and progress to err.
struct Console {
    std::istream& In;
    std::ostream& Out;
    std::ostream& Err;
    // True when err is a terminal: only then does a batch show progress.
    bool ErrIsTerminal = false;
};

// Each command works through its pictures one by one; a picture that cannot
// be read or written is reported on err as "quilto-cli: NAME: MESSAGE" and
// the others go on. A standard output that cannot be written (a full disk,
// a closed descriptor) is reported as "quilto-cli: standard output: cannot
// write to standard output." and fails the run; info then stops, as the
// lines of the pictures after could not be written either. Returns the exit
// status: 0 when every picture succeeded, 1 when any failed.
int RunCommand(const Options& Options, Console& Console);
