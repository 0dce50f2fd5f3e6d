#pragma once

#include <string>

// The text both programs show for an error: its message with a full stop
// appended when the last byte sorts after "." (so "Stream write error"
// becomes "Stream write error." and "(0)" stays as it is). A message that
// ends in a multi-byte character gets one too: its last byte is above 0x7F.
std::string WithFullStop(std::string Message);
