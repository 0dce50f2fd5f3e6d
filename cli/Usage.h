#pragma once

#include "cli/Options.h"

#include <string>

// The usage text of one command, or of every command for Command::Help;
// ends with a newline.
std::string UsageText(Command Command);
