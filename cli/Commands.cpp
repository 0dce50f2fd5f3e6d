#include "cli/Commands.h"

#include "cli/OutputFolder.h"
#include "cli/OutputGuard.h"
#include "cli/Progress.h"
#include "cli/StandardInput.h"

#include "document/Document.h"
#include "files/FileNameParts.h"
#include "files/MessageText.h"
#include "graphics/PictureError.h"
#include "graphics/PictureFormats.h"

#include "graphics/PictureSaving.h"

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

const char* const CannotWriteOutput = "cannot write to standard output";

void Report(Console& console, const std::string& name, const std::string& message) {
    console.out.flush();
    console.err << "quilto-cli: " << name << ": " << WithFullStop(message) << '\n';
}

// Whether everything written to out so far has reached it; when not, that
// is reported as a write to "-" that failed.
bool OutputWritten(Console& console) {
    console.out.flush();
    if (console.out)
        return true;
    Report(console, "standard output", CannotWriteOutput);
    return false;
}

// Decodes standard input with the decoder its first bytes name, reading no
// more than the picture needs (see StandardInput), into Target.
bool LoadStandardInput(Document& Target, Console& Streams) {
    TBitmap picture;
    if (!DecodePicture(std::make_unique<StandardInput>(Streams.in), picture))
        return false;
    Target.Load(picture, StandardStream);
    return true;
}

// Opens the file in document as the window loads it, or standard input
// ("-") with the decoder its first bytes name. A name whose ending names no
// decoder, which the window would pass over, is an error here, and so are
// first bytes of standard input that name none.
void LoadInput(Document& document, const std::string& name, Console& console) {
    const bool known = name == StandardStream ? LoadStandardInput(document, console) : document.LoadFromFile(name);
    if (!known)
        throw PictureError("unsupported file type");
}

// Saves as the window does, or writes the whole file to standard output
// ("-") once it is encoded, so that a failure writes nothing there.
void SaveOutput(const TBitmap& picture, const std::string& target, SaveType type, int quality, Console& console) {
    if (target != StandardStream) {
        SavePictureFile(picture, target, type, quality);
        return;
    }
    const std::vector<std::uint8_t> bytes = EncodePicture(picture, type, quality);
    console.out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    console.out.flush();
    if (!console.out)
        throw std::runtime_error(CannotWriteOutput);
}

// How a report names a picture: "-" as the stream it stands for.
std::string Named(const std::string& name, bool input) {
    if (name != StandardStream)
        return name;
    return input ? "standard input" : "standard output";
}

SaveType OwnType(const std::string& input) {
    switch (DecoderKindForName(input)) {
    case PictureKind::Jpeg:
        return SaveType::Jpeg;
    case PictureKind::Png:
        return SaveType::Png;
    case PictureKind::Gif:
        return SaveType::Gif;
    default:
        return SaveType::Bmp;
    }
}

struct Target {
    std::string path;
    SaveType type;
};

// -o OUT as given, its type from --type or OUT's extension; under --out-dir,
// "m_" and the input's file name with the type's extension.
Target TargetFor(const Options& options, const std::string& input) {
    if (!options.output.empty())
        return {options.output, options.type ? *options.type : *SaveTypeForExtension(options.output)};
    SaveType type = options.type ? *options.type : OwnType(input);
    std::string dir = options.outDir;
    if (!dir.ends_with('/'))
        dir += '/';
    return {dir + "m_" + ChangeFileExt(ExtractFileName(input), SaveExtension(type)), type};
}

// The steps as the window paints them: a dab with the picture's rectangle as
// the client rectangle, which is Image1's once the picture is loaded; the
// secure fill's key is the one given, or the one the load drew.
void Paint(Document& document, const Options& options) {
    const TRect client{0, 0, document.WorkingPicture().Width(), document.WorkingPicture().Height()};
    document.SetFill(options.fill);
    if (options.fillKey)
        document.SetFillKey(*options.fillKey);
    for (const MosaicStep& step : options.steps) {
        if (step.isRect)
            document.PaintRect(step.X, step.Y, step.W, step.H, options.cell);
        else
            document.Dab(step.X, step.Y, options.brush, options.cell, client);
    }
}

struct Failure {
    std::string name;
    std::string message;
};

// The error's message, and for a picture error the library's own text after
// it: the window shows "JPEG error #53", a script's user also learns why.
std::string MessageOf(const std::exception& error) {
    std::string message = error.what();
    if (const auto* picture = dynamic_cast<const PictureError*>(&error); picture && !picture->Detail().empty())
        message += ": " + picture->Detail();
    return message;
}

// Reads, paints and saves one picture of a mosaic run.
std::optional<Failure> MosaicOne(const Options& options, const std::string& input, OutputGuard& guard,
                                 Console& console) {
    Document document(0);
    try {
        LoadInput(document, input, console);
    } catch (const std::exception& error) {
        return Failure{Named(input, true), MessageOf(error)};
    }
    Paint(document, options);
    Target target = TargetFor(options, input);
    try {
        if (!options.outDir.empty())
            MakeOutputFolder(options.outDir);
        if (target.path != StandardStream)
            guard.Claim(target.path, input);
        SaveOutput(document.Snapshot(), target.path, target.type, options.quality, console);
    } catch (const std::exception& error) {
        return Failure{Named(target.path, false), MessageOf(error)};
    }
    return std::nullopt;
}

int RunMosaic(const Options& options, Console& console) {
    const bool showProgress = console.errIsTerminal && !options.quiet && options.inputs.size() > 1;
    Progress progress(console.err, options.inputs.size(), showProgress);
    OutputGuard guard(options.inputs);
    int status = 0;
    for (std::size_t i = 0; i < options.inputs.size(); ++i) {
        progress.Show(i + 1, options.inputs[i]);
        if (std::optional<Failure> failure = MosaicOne(options, options.inputs[i], guard, console)) {
            progress.Clear();
            Report(console, failure->name, failure->message);
            status = 1;
        }
    }
    progress.Finish();
    return status;
}

int RunInfo(const Options& options, Console& console) {
    int status = 0;
    for (const std::string& input : options.inputs) {
        try {
            Document document(0);
            LoadInput(document, input, console);
            const TBitmap& picture = document.WorkingPicture();
            console.out << input << '\t' << picture.Width() << '\t' << picture.Height() << '\n';
        } catch (const std::exception& error) {
            Report(console, Named(input, true), MessageOf(error));
            status = 1;
        }
        // Each line reaches standard output before the next picture is
        // read: once it cannot, the rest could not be told either.
        if (!OutputWritten(console))
            return 1;
    }
    return status;
}

int RunConvert(const Options& options, Console& console) {
    const std::string& input = options.inputs[0];
    const std::string& output = options.inputs[1];
    Document document(0);
    try {
        LoadInput(document, input, console);
    } catch (const std::exception& error) {
        Report(console, Named(input, true), MessageOf(error));
        return 1;
    }
    try {
        const SaveType type = options.type ? *options.type : *SaveTypeForExtension(output);
        SaveOutput(document.Snapshot(), output, type, options.quality, console);
    } catch (const std::exception& error) {
        Report(console, Named(output, false), MessageOf(error));
        return 1;
    }
    return 0;
}

} // namespace

int RunCommand(const Options& options, Console& console) {
    switch (options.command) {
    case Command::Info:
        return RunInfo(options, console);
    case Command::Convert:
        return RunConvert(options, console);
    case Command::Mosaic:
        return RunMosaic(options, console);
    case Command::Help:
        break;
    }
    return 0;
}
