#pragma once

#include <cstddef>
#include <ostream>
#include <string>

// The progress line of a batch on a terminal: "\r[3/10] name", rewritten for
// each picture. Writes nothing when switched off.
class Progress {
  public:
    Progress(std::ostream& Stream, std::size_t Count, bool Enabled) : Err(Stream), Total(Count), On(Enabled) {}

    // Shows that picture number (counted from 1) is under way.
    void Show(std::size_t Number, const std::string& Name);
    // Clears the line so that an error message can take its place.
    void Clear();
    // Ends the line after the last picture.
    void Finish();

  private:
    std::ostream& Err;
    std::size_t Total;
    bool On;
    bool Shown = false;
};
