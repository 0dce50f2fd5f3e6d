#include "cli/Options.h"

#include "files/FileNameParts.h"

#include <algorithm>
#include <charconv>

namespace {

bool IsHelp(const std::string& arg) {
    return arg == "--help" || arg == "-h";
}

std::optional<Command> CommandByName(const std::string& name) {
    if (name == "info")
        return Command::Info;
    if (name == "convert")
        return Command::Convert;
    if (name == "mosaic")
        return Command::Mosaic;
    return std::nullopt;
}

// Reads the arguments after the command name into options.
class Parser {
  public:
    Parser(const std::vector<std::string>& arguments, Options& parsed) : args(arguments), options(parsed) {}

    void Run();

  private:
    [[noreturn]] void Fail(const std::string& message) const { throw UsageError(message, options.command); }
    void Option(const std::string& arg);
    // The options of the mosaic command; false for a name that is none of them.
    bool MosaicOption(const std::string& name, const std::optional<std::string>& attached);
    bool FillOption(const std::string& name, const std::optional<std::string>& attached);
    std::string TakeValue(const std::string& name, const std::optional<std::string>& attached);
    void Type(const std::string& value);
    int Int(const std::string& text, const std::string& name) const;
    std::uint64_t Key(const std::string& text, const std::string& name) const;
    FillKind FillByName(const std::string& text) const;
    std::vector<int> Ints(const std::string& text, const std::string& name, std::size_t count) const;
    int InRange(const std::string& text, const std::string& name, int low, int high) const;

    const std::vector<std::string>& args;
    Options& options;
    std::size_t next = 1;
};

void Parser::Run() {
    bool optionsEnded = false;
    while (next < args.size()) {
        const std::string& arg = args[next++];
        if (!optionsEnded && arg == "--")
            optionsEnded = true;
        else if (!optionsEnded && arg.size() > 1 && arg[0] == '-')
            Option(arg);
        else
            options.inputs.push_back(arg);
    }
}

void Parser::Option(const std::string& arg) {
    std::string name = arg;
    std::optional<std::string> attached;
    if (std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
        name = arg.substr(0, eq);
        attached = arg.substr(eq + 1);
    }
    if (name == "--quality" && options.command != Command::Info)
        options.quality = Int(TakeValue(name, attached), name);
    else if (name == "--type" && options.command != Command::Info)
        Type(TakeValue(name, attached));
    else if (options.command != Command::Mosaic || !(MosaicOption(name, attached) || FillOption(name, attached)))
        Fail("unknown option \"" + arg + "\"");
}

bool Parser::MosaicOption(const std::string& name, const std::optional<std::string>& attached) {
    if (name == "--cell") {
        options.cell = InRange(TakeValue(name, attached), name, MinCell, MaxCell);
    } else if (name == "--brush") {
        options.brush = InRange(TakeValue(name, attached), name, MinBrush, MaxBrush);
    } else if (name == "--dab") {
        std::vector<int> v = Ints(TakeValue(name, attached), name, 2);
        options.steps.push_back({false, v[0], v[1], 0, 0});
    } else if (name == "--rect") {
        std::vector<int> v = Ints(TakeValue(name, attached), name, 4);
        if (v[2] < 1 || v[3] < 1)
            Fail("--rect needs a width and height of at least 1");
        options.steps.push_back({true, v[0], v[1], v[2], v[3]});
    } else if (name == "-o" || name == "--out") {
        options.output = TakeValue(name, attached);
    } else if (name == "--out-dir") {
        options.outDir = TakeValue(name, attached);
    } else if (name == "--quiet" && !attached) {
        options.quiet = true;
    } else {
        return false;
    }
    return true;
}

bool Parser::FillOption(const std::string& name, const std::optional<std::string>& attached) {
    if (name == "--fill")
        options.fill = FillByName(TakeValue(name, attached));
    else if (name == "--fill-key")
        options.fillKey = Key(TakeValue(name, attached), name);
    else
        return false;
    return true;
}

void Parser::Type(const std::string& value) {
    options.type = SaveTypeForExtension("." + value);
    if (!options.type)
        Fail("--type must be jpeg, bmp, png or gif, not \"" + value + "\"");
}

std::string Parser::TakeValue(const std::string& name, const std::optional<std::string>& attached) {
    if (attached)
        return *attached;
    if (next >= args.size())
        Fail(name + " needs a value");
    return args[next++];
}

int Parser::Int(const std::string& text, const std::string& name) const {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        Fail(name + " needs a whole number, not \"" + text + "\"");
    return value;
}

std::uint64_t Parser::Key(const std::string& text, const std::string& name) const {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        Fail(name + " needs a whole number from 0 to 18446744073709551615, not \"" + text + "\"");
    return value;
}

FillKind Parser::FillByName(const std::string& text) const {
    if (text == "average")
        return FillKind::Average;
    if (text == "secure")
        return FillKind::Secure;
    if (text == "solid")
        return FillKind::Solid;
    Fail("--fill must be average, secure or solid, not \"" + text + "\"");
}

std::vector<int> Parser::Ints(const std::string& text, const std::string& name, std::size_t count) const {
    std::vector<int> values;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = text.find(',', start);
        values.push_back(Int(text.substr(start, comma - start), name));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (values.size() != count)
        Fail(name + (count == 2 ? " needs X,Y" : " needs X,Y,W,H") + ", not \"" + text + "\"");
    return values;
}

int Parser::InRange(const std::string& text, const std::string& name, int low, int high) const {
    int value = Int(text, name);
    if (value < low || value > high)
        Fail(name + " must be " + std::to_string(low) + " to " + std::to_string(high) + ", not " + text);
    return value;
}

// The type as --type names it, and as a file of it is called.
const char* TypeOptionName(SaveType type) {
    return SaveFormatOf(type).Name;
}

std::string FileKindName(SaveType type) {
    return AsciiUpperCase(TypeOptionName(type));
}

// Standard input holds one picture, which can be read once. Convert's second
// name is its output: "convert - -" reads one and writes the other.
void CheckStandardInput(const Options& options) {
    const auto end = options.command == Command::Convert && options.inputs.size() == 2 ? options.inputs.begin() + 1
                                                                                       : options.inputs.end();
    if (std::count(options.inputs.begin(), end, StandardStream) > 1)
        throw UsageError("standard input (\"-\") can be read only once", options.command);
}

// The output's type comes from --type or the output's extension, which must
// not name another: the window never writes such a file, and the program
// could not read it back. Standard output has no name: --type is needed.
void CheckOutputType(const Options& options, const std::string& output, const std::string& namedAs) {
    auto fail = [&options](const std::string& message) { throw UsageError(message, options.command); };
    if (output == StandardStream) {
        if (!options.type)
            fail("writing to standard output (\"-\") needs --type");
        return;
    }
    const std::optional<SaveType> named = SaveTypeForExtension(output);
    if (!options.type && !named)
        fail("cannot tell the type of \"" + output + "\": use --type or name it .jpg, .jpeg, .bmp, .png or .gif");
    if (options.type && named && *named != *options.type)
        fail(namedAs + "\"" + output + "\" names a " + FileKindName(*named) + " file, but --type is " +
             TypeOptionName(*options.type));
}

void CheckInfoOrConvert(const Options& options) {
    if (options.command == Command::Info && options.inputs.empty())
        throw UsageError("info needs at least one picture", Command::Info);
    if (options.command != Command::Convert)
        return;
    if (options.inputs.size() != 2)
        throw UsageError("convert needs one picture and one output name", Command::Convert);
    CheckOutputType(options, options.inputs[1], "");
}

void CheckMosaic(const Options& options) {
    auto fail = [](const std::string& message) { throw UsageError(message, Command::Mosaic); };
    if (options.inputs.empty())
        fail("mosaic needs at least one picture");
    if (options.cell == 0)
        fail("mosaic needs --cell");
    if (options.steps.empty())
        fail("mosaic needs at least one --dab or --rect");
    if (!options.output.empty() && !options.outDir.empty())
        fail("give either -o or --out-dir, not both");
    if (options.inputs.size() > 1 && options.outDir.empty())
        fail("several pictures need --out-dir");
    if (options.output.empty() && options.outDir.empty())
        fail("mosaic needs -o OUT or --out-dir DIR");
    if (!options.outDir.empty() &&
        std::find(options.inputs.begin(), options.inputs.end(), StandardStream) != options.inputs.end())
        fail("the picture from standard input has no name to make m_NAME of: use -o");
    if (!options.output.empty())
        CheckOutputType(options, options.output, "-o ");
}

} // namespace

Options ParseOptions(const std::vector<std::string>& args) {
    Options options;
    if (args.empty())
        throw UsageError("no command given", Command::Help);
    if (IsHelp(args[0]) || args[0] == "help") {
        if (args.size() > 1) {
            std::optional<Command> topic = CommandByName(args[1]);
            if (!topic)
                throw UsageError("no such command \"" + args[1] + "\"", Command::Help);
            options.helpTopic = *topic;
        }
        return options;
    }
    std::optional<Command> command = CommandByName(args[0]);
    if (!command)
        throw UsageError("no such command \"" + args[0] + "\"", Command::Help);
    for (std::size_t i = 1; i < args.size() && args[i] != "--"; ++i) {
        if (IsHelp(args[i])) {
            options.helpTopic = *command;
            return options;
        }
    }
    options.command = *command;
    Parser(args, options).Run();
    CheckStandardInput(options);
    if (options.command == Command::Mosaic)
        CheckMosaic(options);
    else
        CheckInfoOrConvert(options);
    return options;
}
