#pragma once

#include "files/MessageText.h"
#include "graphics/TBitmap.h"

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// What one run of quilto-cli left: its exit status (-1 when it did not exit
// normally) and everything it wrote.
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the built quilto-cli with args, stdout and stderr going to files
// (so stderr is no terminal) that are read back afterwards, and input
// written to its standard input, a pipe.
CliRun RunCli(const std::vector<std::string>& args, const std::string& input = std::string());
// Runs it on a pseudo-terminal; what it wrote to stdout and stderr, mixed,
// comes back in out.
CliRun RunCliOnTerminal(const std::vector<std::string>& args);

// Starts the built quilto-cli with args in the background, its standard
// input, output and error on /dev/null; waiting for it is the caller's.
pid_t StartCli(const std::vector<std::string>& args);
// Waits for the process pid to end; its status as waitpid gives it.
int WaitStatus(pid_t pid);

// A new empty folder, removed with everything in it when the object goes.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    // The path of name inside the folder.
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    const std::string& Path() const { return path; }

  private:
    std::string path;
};

Bytes ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);
bool Exists(const std::string& path);
// True when bytes begin with the bytes of head.
bool StartsWith(const Bytes& bytes, const Bytes& head);

// The message of the error that loading path as the window does raises;
// empty when it loads.
std::string LoadError(const std::string& path);

// A gradient with noise on every byte, the fourth too, from a fixed seed:
// cells of different colours whose averages have fractions to drop.
TBitmap TestPicture(int width, int height, std::uint32_t seed);
