#pragma once

#include <cstddef>
#include <ostream>
#include <string>

// The progress line of a batch on a terminal: "\r[3/10] name", rewritten for
// each picture. Writes nothing when switched off.
class Progress {
  public:
    Progress(std::ostream& stream, std::size_t count, bool enabled) : err(stream), total(count), on(enabled) {}

    // Shows that picture number (counted from 1) is under way.
    void Show(std::size_t number, const std::string& name);
    // Clears the line so that an error message can take its place.
    void Clear();
    // Ends the line after the last picture.
    void Finish();

  private:
    std::ostream& err;
    std::size_t total;
    bool on;
    bool shown = false;
};
