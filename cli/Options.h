#pragma once

#include "document/MosaicFill.h"
#include "find/FoundItem.h"
#include "graphics/PictureSaving.h"

#include <cstdint>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The command line of quilto-cli, parsed but not yet acted on.

enum class Command { Help, Info, Convert, Mosaic, Find };

// A wrong command line: the message says what is wrong, command whose usage
// to show with it.
class UsageError : public std::runtime_error {
  public:
    UsageError(const std::string& Message, Command UsageOf) : std::runtime_error(Message), UsageCommand(UsageOf) {}
    Command UsageCommand;
};

// One step of a mosaic, applied in the order given: a dab of the window's
// brush at (X, Y), every cell touched by the rectangle X, Y, W, H, or (where
// the first --find stands) every cell touched by the boxes of the items
// found in the picture as loaded.
struct MosaicStep {
    bool IsRect = false;
    int X = 0;
    int Y = 0;
    int W = 0;
    int H = 0;
    bool IsFind = false;
};

struct Options {
    Command Subcommand = Command::Help;
    // For Help: the command whose usage to print; Help itself means all.
    Command HelpTopic = Command::Help;
    std::vector<std::string> Inputs;
    std::string Output;
    std::string OutDir;
    std::optional<SaveType> Type;
    int Quality = 80;
    int Cell = 0;
    int Brush = 3;
    std::vector<MosaicStep> Steps;
    FillKind Fill = FillKind::Average;
    // The secure fill's key; none: a new one for every picture.
    std::optional<std::uint64_t> FillKey;
    bool Quiet = false;
    // Pictures of a mosaic batch worked on at once; 0: one for each
    // processor the process may use.
    int Jobs = 0;
    // What find and mosaic look for (--find, in the order given, each once;
    // for find none means DefaultFindKinds), find's --text, and the
    // reader's languages (--find-lang).
    std::vector<FindKind> FindKinds;
    bool PrintText = false;
    std::string FindLanguages = "eng+chi_sim";
};

// The name that stands for standard input as a picture and for standard
// output as -o or convert's OUT.
inline const std::string StandardStream = "-";

// The limits of the window's spinners.
inline constexpr int MinCell = 2;
inline constexpr int MaxCell = 32;
inline constexpr int MinBrush = 1;
inline constexpr int MaxBrush = 12;
// The most pictures a mosaic batch works on at once.
inline constexpr int MaxJobs = 256;

// Parses args (without the program name). Options take their value as the
// next argument or after "=" (--cell=8); "--" ends the options. "--help" or
// "-h" anywhere before "--" asks for the command's usage. Throws UsageError
// for anything the commands could not run with: a missing or unknown option,
// a value out of range, a wrong count of pictures, an output that names no
// type (standard output without --type), an output whose extension names
// another type than --type, or standard input named twice or under --out-dir.
Options ParseOptions(const std::vector<std::string>& Args);
