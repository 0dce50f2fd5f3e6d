#include "cli/Commands.h"

#include "cli/BatchRunner.h"
#include "cli/OutputFolder.h"
#include "cli/OutputGuard.h"
#include "cli/PictureClaim.h"
#include "cli/Progress.h"
#include "cli/StandardInput.h"
#include "cli/SystemLimits.h"
#include "files/Processors.h"

#include "document/Document.h"
#include "files/FileNameParts.h"
#include "files/MessageText.h"
#include "find/FindItems.h"
#include "graphics/PictureError.h"
#include "graphics/PictureFormats.h"

#include "graphics/PictureSaving.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

const char* const CannotWriteOutput = "cannot write to standard output";

void Report(Console& Console, const std::string& Name, const std::string& Message) {
    Console.Out.flush();
    Console.Err << "quilto-cli: " << Name << ": " << WithFullStop(Message) << '\n';
}

// Whether everything written to out so far has reached it; when not, that
// is reported as a write to "-" that failed.
bool OutputWritten(Console& Console) {
    Console.Out.flush();
    if (Console.Out)
        return true;
    Report(Console, "standard output", CannotWriteOutput);
    return false;
}

// Decodes standard input with the decoder its first bytes name, reading no
// more than the picture needs (see StandardInput), into Target.
bool LoadStandardInput(Document& Target, Console& Streams) {
    TBitmap picture;
    if (!DecodePicture(std::make_unique<StandardInput>(Streams.In), picture))
        return false;
    Target.Load(picture, StandardStream);
    return true;
}

// Opens the file in document as the window loads it, or standard input
// ("-") with the decoder its first bytes name. A name whose ending names no
// decoder, which the window would pass over, is an error here, and so are
// first bytes of standard input that name none.
void LoadInput(Document& Document, const std::string& Name, Console& Console) {
    const bool known = Name == StandardStream ? LoadStandardInput(Document, Console) : Document.LoadFromFile(Name);
    if (!known)
        throw PictureError("unsupported file type");
}

// Saves as the window does, or writes the whole file to standard output
// ("-") once it is encoded, so that a failure writes nothing there.
void SaveOutput(const TBitmap& Picture, const std::string& Target, SaveType Type, int Quality, Console& Console) {
    if (Target != StandardStream) {
        SavePictureFile(Picture, Target, Type, Quality);
        return;
    }
    const std::vector<std::uint8_t> bytes = EncodePicture(Picture, Type, Quality);
    Console.Out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    Console.Out.flush();
    if (!Console.Out)
        throw std::runtime_error(CannotWriteOutput);
}

// How a report names a picture: "-" as the stream it stands for.
std::string Named(const std::string& Name, bool Input) {
    if (Name != StandardStream)
        return Name;
    return Input ? "standard input" : "standard output";
}

// The type a picture is saved in under --out-dir without --type: its own,
// PNG for the formats that are only read (every colour kept), BMP for
// standard input.
SaveType OwnType(const std::string& Input) {
    switch (DecoderKindForName(Input)) {
    case PictureKind::Jpeg:
        return SaveType::Jpeg;
    case PictureKind::Png:
    case PictureKind::Webp:
    case PictureKind::Heif:
        return SaveType::Png;
    case PictureKind::Gif:
        return SaveType::Gif;
    default:
        return SaveType::Bmp;
    }
}

struct Target {
    std::string Path;
    SaveType Type;
};

// -o OUT as given, its type from --type or OUT's extension; under --out-dir,
// "m_" and the input's file name with the type's extension.
Target TargetFor(const Options& Options, const std::string& Input) {
    if (!Options.Output.empty())
        return {Options.Output, Options.Type ? *Options.Type : *SaveTypeForExtension(Options.Output)};
    SaveType type = Options.Type ? *Options.Type : OwnType(Input);
    std::string dir = Options.OutDir;
    if (!dir.ends_with('/'))
        dir += '/';
    return {dir + "m_" + ChangeFileExt(ExtractFileName(Input), SaveExtension(type)), type};
}

FindOptions FindOptionsOf(const Options& Options) {
    FindOptions find;
    find.Kinds = Options.FindKinds.empty() ? DefaultFindKinds() : Options.FindKinds;
    find.Languages = Options.FindLanguages;
    return find;
}

// The steps as the window paints them: a dab with the picture's rectangle as
// the client rectangle, which is Image1's once the picture is loaded; the
// items found in the picture as loaded, each as a rectangle of its box; the
// secure fill's key is the one given, or the one the load drew.
void Paint(Document& Document, const Options& Options) {
    const TRect client{0, 0, Document.WorkingPicture().Width(), Document.WorkingPicture().Height()};
    std::vector<FoundItem> found;
    if (!Options.FindKinds.empty())
        found = FindItems(Document.WorkingPicture(), FindOptionsOf(Options));
    Document.SetFill(Options.Fill);
    if (Options.FillKey)
        Document.SetFillKey(*Options.FillKey);
    for (const MosaicStep& step : Options.Steps) {
        if (step.IsFind) {
            for (const FoundItem& item : found) {
                const TRect& box = item.Box;
                Document.PaintRect(box.Left, box.Top, box.Right - box.Left, box.Bottom - box.Top, Options.Cell);
            }
        } else if (step.IsRect) {
            Document.PaintRect(step.X, step.Y, step.W, step.H, Options.Cell);
        } else {
            Document.Dab(step.X, step.Y, Options.Brush, Options.Cell, client);
        }
    }
}

struct Failure {
    std::string Name;
    std::string Message;
};

// The error's message, and for a picture error the library's own text after
// it: the window shows "JPEG error #53", a script's user also learns why.
std::string MessageOf(const std::exception& Error) {
    std::string message = Error.what();
    if (const auto* picture = dynamic_cast<const PictureError*>(&Error); picture && !picture->Detail().empty())
        message += ": " + picture->Detail();
    return message;
}

// Reads, paints and saves picture Index of a mosaic run, one job of the
// batch, to Output. Claiming the output's name takes the job's turn among
// the pictures of the same output (see TurnGroups): the first of them that
// is read is the one written, however fast the others are.
std::optional<Failure> MosaicOne(const Options& Options, std::size_t Index, const Target& Output, BatchRunner& Runner,
                                 OutputGuard& Guard, Console& Console) {
    const std::string& input = Options.Inputs[Index];
    Document document(0);
    try {
        LoadInput(document, input, Console);
        Paint(document, Options);
    } catch (const std::exception& error) {
        return Failure{Named(input, true), MessageOf(error)};
    }
    std::optional<Failure> failure;
    Runner.InTurn(Index, [&] {
        try {
            if (!Options.OutDir.empty())
                MakeOutputFolder(Options.OutDir);
            if (Output.Path != StandardStream)
                Guard.Claim(Output.Path, input);
        } catch (const std::exception& error) {
            failure = Failure{Named(Output.Path, false), MessageOf(error)};
        }
    });
    if (failure)
        return failure;
    try {
        SaveOutput(document.Snapshot(), Output.Path, Output.Type, Options.Quality, Console);
    } catch (const std::exception& error) {
        return Failure{Named(Output.Path, false), MessageOf(error)};
    }
    return std::nullopt;
}

// The pictures of one output path make one group of turns: only they take
// their turns in order, the others need not wait for them.
std::vector<std::size_t> TurnGroups(const std::vector<Target>& Targets) {
    std::map<std::string, std::size_t> groups;
    std::vector<std::size_t> groupOf;
    groupOf.reserve(Targets.size());
    for (const Target& target : Targets)
        groupOf.push_back(groups.try_emplace(OutputGuard::Resolved(target.Path), groups.size()).first->second);
    return groupOf;
}

// --jobs, or a job for each processor; the pictures held at once may claim
// half of the memory available when the batch starts.
BatchLimits LimitsOf(const Options& Options) {
    BatchLimits limits;
    limits.Jobs = Options.Jobs > 0 ? Options.Jobs : std::min(UsableProcessors(), MaxJobs);
    if (const std::optional<std::uint64_t> available = MemoryAvailable())
        limits.Bytes = *available / 2;
    return limits;
}

// The pictures are worked on at once, up to the limits; what each one ends
// in is reported in their order, as one after the other would report it.
// Only a single picture may be read from standard input or written to
// standard output (several need --out-dir, which takes neither), so the
// jobs share no stream but err, which this thread alone writes.
int RunMosaic(const Options& Options, Console& Console) {
    const std::vector<std::string>& inputs = Options.Inputs;
    const bool showProgress = Console.ErrIsTerminal && !Options.Quiet && inputs.size() > 1;
    Progress progress(Console.Err, inputs.size(), showProgress);
    OutputGuard guard(inputs);
    std::vector<Target> targets;
    targets.reserve(inputs.size());
    for (const std::string& input : inputs)
        targets.push_back(TargetFor(Options, input));
    std::vector<std::optional<Failure>> failures(inputs.size());
    BatchRunner runner(
        inputs.size(), LimitsOf(Options), [&inputs](std::size_t Index) { return ClaimedBytes(inputs[Index]); },
        [&](std::size_t Index, BatchRunner& Runner) {
            failures[Index] = MosaicOne(Options, Index, targets[Index], Runner, guard, Console);
        },
        TurnGroups(targets));
    int status = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        progress.Show(i + 1, inputs[i]);
        runner.WaitFor(i);
        if (failures[i]) {
            progress.Clear();
            Report(Console, failures[i]->Name, failures[i]->Message);
            status = 1;
        }
    }
    progress.Finish();
    return status;
}

int RunInfo(const Options& Options, Console& Console) {
    int status = 0;
    for (const std::string& input : Options.Inputs) {
        try {
            Document document(0);
            LoadInput(document, input, Console);
            const TBitmap& picture = document.WorkingPicture();
            Console.Out << input << '\t' << picture.Width() << '\t' << picture.Height() << '\n';
        } catch (const std::exception& error) {
            Report(Console, Named(input, true), MessageOf(error));
            status = 1;
        }
        // Each line reaches standard output before the next picture is
        // read: once it cannot, the rest could not be told either.
        if (!OutputWritten(Console))
            return 1;
    }
    return status;
}

// One line for an item: its kind and box, and with --text what was read, in
// which tabs and line breaks become spaces.
void PrintItem(const FoundItem& Item, bool WithText, std::ostream& Out) {
    const TRect& box = Item.Box;
    Out << FindKindName(Item.Kind) << '\t' << box.Left << ',' << box.Top << ',' << box.Right - box.Left << ','
        << box.Bottom - box.Top;
    if (WithText) {
        std::string text = Item.Text;
        std::replace_if(
            text.begin(), text.end(), [](char C) { return C == '\t' || C == '\n' || C == '\r'; }, ' ');
        Out << '\t' << text;
    }
    Out << '\n';
}

int RunFind(const Options& Options, Console& Console) {
    const std::string& input = Options.Inputs[0];
    std::vector<FoundItem> items;
    try {
        Document document(0);
        LoadInput(document, input, Console);
        items = FindItems(document.WorkingPicture(), FindOptionsOf(Options));
    } catch (const std::exception& error) {
        Report(Console, Named(input, true), MessageOf(error));
        return 1;
    }
    for (const FoundItem& item : items)
        PrintItem(item, Options.PrintText, Console.Out);
    return OutputWritten(Console) ? 0 : 1;
}

int RunConvert(const Options& Options, Console& Console) {
    const std::string& input = Options.Inputs[0];
    const std::string& output = Options.Inputs[1];
    Document document(0);
    try {
        LoadInput(document, input, Console);
    } catch (const std::exception& error) {
        Report(Console, Named(input, true), MessageOf(error));
        return 1;
    }
    try {
        const SaveType type = Options.Type ? *Options.Type : *SaveTypeForExtension(output);
        SaveOutput(document.Snapshot(), output, type, Options.Quality, Console);
    } catch (const std::exception& error) {
        Report(Console, Named(output, false), MessageOf(error));
        return 1;
    }
    return 0;
}

} // namespace

int RunCommand(const Options& Options, Console& Console) {
    switch (Options.Subcommand) {
    case Command::Info:
        return RunInfo(Options, Console);
    case Command::Convert:
        return RunConvert(Options, Console);
    case Command::Mosaic:
        return RunMosaic(Options, Console);
    case Command::Find:
        return RunFind(Options, Console);
    case Command::Help:
        break;
    }
    return 0;
}
