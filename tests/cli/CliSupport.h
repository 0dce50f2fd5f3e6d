#pragma once

#include "files/MessageText.h"
#include "graphics/TBitmap.h"

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// What one run of quilto-cli left: its exit status (-1 when it did not exit
// normally), everything it wrote and, for RunCli and RunCliReading, its peak
// resident memory (VmHWM) in KiB.
struct CliRun {
    int Status = -1;
    std::string Out;
    std::string Err;
    long PeakKb = 0;
};

// Runs the built quilto-cli with args, stdout and stderr going to files
// (so stderr is no terminal) that are read back afterwards, and input
// written to its standard input, a pipe.
// Where a run's standard output goes: a file read back into CliRun::out,
// /dev/full (every write fails with ENOSPC), or nowhere (closed).
enum class StandardOutput { Captured, Full, Closed };

CliRun RunCli(const std::vector<std::string>& Args, const std::string& Input = std::string(),
              StandardOutput Output = StandardOutput::Captured);
// The same with Zeros bytes of 0 written after Input, as far as the run
// reads them; Written becomes how many bytes went into the pipe in all.
CliRun RunCli(const std::vector<std::string>& Args, const std::string& Input, std::uint64_t Zeros,
              std::uint64_t& Written);
// The same with standard input read from the open descriptor Input (a file,
// a device), which the run shares: its offset afterwards tells how far the
// run read a file.
CliRun RunCliReading(const std::vector<std::string>& Args, int Input);
// Runs it on a pseudo-terminal; what it wrote to stdout and stderr, mixed,
// comes back in out.
CliRun RunCliOnTerminal(const std::vector<std::string>& Args);

// Starts the built quilto-cli with args in the background, its standard
// input, output and error on /dev/null; waiting for it is the caller's.
pid_t StartCli(const std::vector<std::string>& Args);
// Waits for the process pid to end; its status as waitpid gives it.
int WaitStatus(pid_t Pid);

// A new empty folder, removed with everything in it when the object goes.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    // The path of name inside the folder.
    std::string operator/(const std::string& Name) const { return FolderPath + "/" + Name; }
    const std::string& Path() const { return FolderPath; }

  private:
    std::string FolderPath;
};

Bytes ReadBytes(const std::string& Path);
void WriteBytes(const std::string& Path, const Bytes& Content);
bool Exists(const std::string& Path);
// True when bytes begin with the bytes of head.
bool StartsWith(const Bytes& Content, const Bytes& Head);

// The message of the error that loading path as the window does raises;
// empty when it loads.
std::string LoadError(const std::string& Path);

// A gradient with noise on every byte, the fourth too, from a fixed seed:
// cells of different colours whose averages have fractions to drop.
TBitmap TestPicture(int Width, int Height, std::uint32_t Seed);
