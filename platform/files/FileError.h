#pragma once

#include <stdexcept>
#include <string>

// An error of the file layer; its message is the text the user sees.
class FileError : public std::runtime_error {
  public:
    explicit FileError(const std::string& Message) : std::runtime_error(Message) {}
};
