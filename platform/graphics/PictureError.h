#pragma once

#include <stdexcept>
#include <string>
#include <utility>

// What the JPEG, PNG and GIF encoders raise for a picture without pixels
// (width or height 0): none of these formats holds such a picture in a form
// that readers accept.
inline constexpr const char* EmptyPictureMessage = "Cannot save an empty picture";

// The one error type of the picture code: its message is the text the user
// sees in the window. A library's own wording of the error, when there is one
// ("Not a JPEG file: starts with 0x89 0x50" behind "JPEG error #53"), rides
// along as the detail, for the command line, whose users have no other way to
// learn what is wrong.
class PictureError : public std::runtime_error {
  public:
    explicit PictureError(const std::string& Message, std::string DetailText = std::string())
        : std::runtime_error(Message), Explanation(std::move(DetailText)) {}

    // Empty when the library said nothing more than the message.
    const std::string& Detail() const { return Explanation; }

  private:
    std::string Explanation;
};
