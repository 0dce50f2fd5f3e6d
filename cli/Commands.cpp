#include "Commands.h"

#include "OutputGuard.h"
#include "Progress.h"

#include <FileNameParts.h>
#include <MessageText.h>
#include <MosaicBrush.h>
#include <PictureError.h>
#include <PictureFormats.h>

#include <exception>
#include <optional>

namespace {

void Report(Console& console, const std::string& name, const std::string& message) {
    console.out.flush();
    console.err << "quilto-cli: " << name << ": " << WithFullStop(message) << '\n';
}

// Decodes the file as the window loads it. A name whose ending names no
// decoder, which the window would pass over, is an error here.
TBitmap LoadInput(const std::string& name) {
    TBitmap picture;
    if (!LoadPictureFile(name, picture))
        throw PictureError("unsupported file type");
    return picture;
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
// secure fill reads the picture as loaded.
void Paint(TBitmap& picture, const Options& options) {
    const TRect client{0, 0, picture.Width(), picture.Height()};
    const TBitmap source = picture;
    const MosaicFill fill{options.fill, &source, options.fillKey ? *options.fillKey : NewFillKey()};
    for (const MosaicStep& step : options.steps) {
        if (step.isRect)
            PaintMosaicRect(picture, step.X, step.Y, step.W, step.H, options.cell, fill);
        else
            PaintMosaicCells(picture, client, step.X, step.Y, options.brush, options.cell, fill);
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
std::optional<Failure> MosaicOne(const Options& options, const std::string& input, OutputGuard& guard) {
    TBitmap picture;
    try {
        picture = LoadInput(input);
    } catch (const std::exception& error) {
        return Failure{input, MessageOf(error)};
    }
    Paint(picture, options);
    Target target = TargetFor(options, input);
    try {
        guard.Claim(target.path, input);
        SavePictureFile(picture, target.path, target.type, options.quality);
    } catch (const std::exception& error) {
        return Failure{target.path, MessageOf(error)};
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
        if (std::optional<Failure> failure = MosaicOne(options, options.inputs[i], guard)) {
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
            TBitmap picture = LoadInput(input);
            console.out << input << '\t' << picture.Width() << '\t' << picture.Height() << '\n';
        } catch (const std::exception& error) {
            Report(console, input, MessageOf(error));
            status = 1;
        }
    }
    return status;
}

int RunConvert(const Options& options, Console& console) {
    const std::string& input = options.inputs[0];
    const std::string& output = options.inputs[1];
    TBitmap picture;
    try {
        picture = LoadInput(input);
    } catch (const std::exception& error) {
        Report(console, input, MessageOf(error));
        return 1;
    }
    try {
        SavePictureFile(picture, output, *SaveTypeForExtension(output), options.quality);
    } catch (const std::exception& error) {
        Report(console, output, MessageOf(error));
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
