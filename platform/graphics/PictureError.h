#pragma once

#include <stdexcept>
#include <string>

// The one error type of the picture code: its message is the text the user sees.
class PictureError : public std::runtime_error {
  public:
    explicit PictureError(const std::string& message) : std::runtime_error(message) {}
};
