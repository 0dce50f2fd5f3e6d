/*
 * Turns the arguments of quilto-cli into an Options, or throws a UsageError that carries the
 * command whose usage fits. ParseOptions settles help first, then sets Subcommand, lets a Parser
 * fill in the rest, and last runs the checks that need the whole line. The Parser walks the
 * arguments once with a shared index, which moves on both when an argument is read and when an
 * option takes the next one as its value. Subcommand must be set before the Parser runs, as it
 * decides which options are known and which usage an error shows.
 */
#include "cli/Options.h"

#include "files/FileNameParts.h"

#include <algorithm>
#include <charconv>

namespace {

// The bare word "help" is left out, as it counts only in place of the command: "info help" reads a
// picture named help.
bool IsHelp(const std::string& Arg) {
    return Arg == "--help" || Arg == "-h";
}

std::optional<Command> CommandByName(const std::string& Name) {
    if (Name == "info")
        return Command::Info;
    if (Name == "convert")
        return Command::Convert;
    if (Name == "mosaic")
        return Command::Mosaic;
    if (Name == "find")
        return Command::Find;
    return std::nullopt;
}

// Reads the arguments after the command name into options.
class Parser {
  public:
    // Keeps references to both, so the arguments and the options must outlive the parser. Parsed
    // must have its Subcommand set already.
    Parser(const std::vector<std::string>& Arguments, Options& Parsed) : Args(Arguments), Result(Parsed) {}

    void Run();

  private:
    // As this never returns, callers need no return after it: FillByName ends in a call to it, and
    // TakeValue goes on to read Args[Next] only when there is one.
    [[noreturn]] void Fail(const std::string& Message) const { throw UsageError(Message, Result.Subcommand); }
    void Option(const std::string& Arg);
    // The options of the mosaic command; false for a name that is none of them.
    bool MosaicOption(const std::string& Name, const std::optional<std::string>& Attached);
    // The options of the fill, tried only for mosaic and after MosaicOption; false for any other.
    bool FillOption(const std::string& Name, const std::optional<std::string>& Attached);
    // The options of finding, for find and mosaic; false for any other.
    bool FindOption(const std::string& Name, const std::optional<std::string>& Attached);
    void FindKindOption(const std::string& Value);
    // The value of option Name: what stood after "=", else the next argument, which is used up.
    std::string TakeValue(const std::string& Name, const std::optional<std::string>& Attached);
    void Type(const std::string& Value);
    int Int(const std::string& Text, const std::string& Name) const;
    std::uint64_t Key(const std::string& Text, const std::string& Name) const;
    FillKind FillByName(const std::string& Text) const;
    std::vector<int> Ints(const std::string& Text, const std::string& Name, std::size_t Count) const;
    int InRange(const std::string& Text, const std::string& Name, int Low, int High) const;

    const std::vector<std::string>& Args;
    Options& Result;
    // The first argument not yet taken; it starts at 1 to pass over the command name.
    std::size_t Next = 1;
};

// Sorts each argument into an option or an input. With "mosaic a.png --cell 8 -- -b.png" the
// inputs are a.png and -b.png: the 8 is taken by TakeValue while --cell is handled, and after "--"
// a leading dash means nothing.
void Parser::Run() {
    bool optionsEnded = false;
    while (Next < Args.size()) {
        const std::string& arg = Args[Next++];
        if (!optionsEnded && arg == "--")
            optionsEnded = true;
        else if (!optionsEnded && arg.size() > 1 && arg[0] == '-')
            Option(arg);
        else
            Result.Inputs.push_back(arg);
    }
}

void Parser::Option(const std::string& Arg) {
    std::string name = Arg;
    std::optional<std::string> attached;
    // Only long options are split, and at the first "=": "--out=a=b" gives the value "a=b", while
    // "-o=x" stays whole and is an unknown option.
    if (std::size_t eq = Arg.find('='); Arg.starts_with("--") && eq != std::string::npos) {
        name = Arg.substr(0, eq);
        attached = Arg.substr(eq + 1);
    }
    const bool writes = Result.Subcommand == Command::Convert || Result.Subcommand == Command::Mosaic;
    if (name == "--quality" && writes)
        Result.Quality = Int(TakeValue(name, attached), name);
    else if (name == "--type" && writes)
        Type(TakeValue(name, attached));
    else if (FindOption(name, attached))
        return;
    else if (Result.Subcommand != Command::Mosaic || !(MosaicOption(name, attached) || FillOption(name, attached)))
        Fail("unknown option \"" + Arg + "\"");
}

bool Parser::MosaicOption(const std::string& Name, const std::optional<std::string>& Attached) {
    if (Name == "--cell") {
        Result.Cell = InRange(TakeValue(Name, Attached), Name, MinCell, MaxCell);
    } else if (Name == "--brush") {
        Result.Brush = InRange(TakeValue(Name, Attached), Name, MinBrush, MaxBrush);
    } else if (Name == "--dab") {
        std::vector<int> v = Ints(TakeValue(Name, Attached), Name, 2);
        // "--dab 40,25" becomes a step at X 40, Y 25. The numbers may be negative; no limit is set
        // on them here.
        Result.Steps.push_back({false, v[0], v[1], 0, 0});
    } else if (Name == "--rect") {
        std::vector<int> v = Ints(TakeValue(Name, Attached), Name, 4);
        // X and Y may be any int, but an empty rectangle such as 10,20,0,5 is refused.
        if (v[2] < 1 || v[3] < 1)
            Fail("--rect needs a width and height of at least 1");
        Result.Steps.push_back({true, v[0], v[1], v[2], v[3]});
    } else if (Name == "-o" || Name == "--out") {
        Result.Output = TakeValue(Name, Attached);
    } else if (Name == "--out-dir") {
        Result.OutDir = TakeValue(Name, Attached);
    } else if (Name == "--jobs") {
        // The lowest value is 1, so 0 keeps its meaning of one job for each processor and is had
        // only by leaving --jobs out.
        Result.Jobs = InRange(TakeValue(Name, Attached), Name, 1, MaxJobs);
    } else if (Name == "--quiet" && !Attached) {
        Result.Quiet = true;
    } else {
        return false;
    }
    return true;
}

bool Parser::FillOption(const std::string& Name, const std::optional<std::string>& Attached) {
    if (Name == "--fill")
        Result.Fill = FillByName(TakeValue(Name, Attached));
    else if (Name == "--fill-key")
        Result.FillKey = Key(TakeValue(Name, Attached), Name);
    else
        return false;
    return true;
}

// Info and convert are turned away before any name is compared, so to them --find is an unknown
// option.
bool Parser::FindOption(const std::string& Name, const std::optional<std::string>& Attached) {
    if (Result.Subcommand != Command::Find && Result.Subcommand != Command::Mosaic)
        return false;
    if (Name == "--find") {
        FindKindOption(TakeValue(Name, Attached));
    } else if (Name == "--find-lang") {
        Result.FindLanguages = TakeValue(Name, Attached);
        // Catches "--find-lang=" and an empty argument, which TakeValue passes on as they are.
        if (Result.FindLanguages.empty())
            Fail("--find-lang needs the names of languages, such as eng+chi_sim");
    } else if (Name == "--text" && !Attached && Result.Subcommand == Command::Find) {
        Result.PrintText = true;
    } else {
        return false;
    }
    return true;
}

// A kind given twice is looked for once; the first --find of a mosaic is
// where its items are painted among the steps.
void Parser::FindKindOption(const std::string& Value) {
    const std::optional<FindKind> kind = ParseFindKind(Value);
    if (!kind)
        Fail("--find must be email, phone, card, iban, url or text, not \"" + Value + "\"");
    // Must come before the kind is added, as an empty FindKinds is what marks the first --find.
    // "--dab 5,5 --find email --rect 0,0,9,9 --find card" gives three steps with the find second,
    // and both kinds are looked for there.
    if (Result.Subcommand == Command::Mosaic && Result.FindKinds.empty())
        Result.Steps.push_back({false, 0, 0, 0, 0, true});
    if (std::find(Result.FindKinds.begin(), Result.FindKinds.end(), *kind) == Result.FindKinds.end())
        Result.FindKinds.push_back(*kind);
}

void Parser::Type(const std::string& Value) {
    // The dot makes the value look like an extension, "png" becoming ".png", so --type and output
    // names go through the same lookup.
    Result.Type = SaveTypeForExtension("." + Value);
    if (!Result.Type)
        Fail("--type must be jpeg, bmp, png or gif, not \"" + Value + "\"");
}

// The next argument is taken even when it starts with a dash, which lets "--dab -5,10" work. An
// attached value may be empty; the caller has to refuse it where that matters.
std::string Parser::TakeValue(const std::string& Name, const std::optional<std::string>& Attached) {
    if (Attached)
        return *Attached;
    if (Next >= Args.size())
        Fail(Name + " needs a value");
    return Args[Next++];
}

// The whole text must be the number: "8px" stops before the end, and " 8", "+8" and a number too
// large for an int are errors of from_chars, which skips no spaces and takes no plus sign.
int Parser::Int(const std::string& Text, const std::string& Name) const {
    int value = 0;
    const char* end = Text.data() + Text.size();
    auto [stop, error] = std::from_chars(Text.data(), end, value);
    if (Text.empty() || error != std::errc() || stop != end)
        Fail(Name + " needs a whole number, not \"" + Text + "\"");
    return value;
}

// Like Int, but over the full unsigned 64-bit range. "-1" is refused and does not wrap round, as
// from_chars takes a minus only for signed types.
std::uint64_t Parser::Key(const std::string& Text, const std::string& Name) const {
    std::uint64_t value = 0;
    const char* end = Text.data() + Text.size();
    auto [stop, error] = std::from_chars(Text.data(), end, value);
    if (Text.empty() || error != std::errc() || stop != end)
        Fail(Name + " needs a whole number from 0 to 18446744073709551615, not \"" + Text + "\"");
    return value;
}

FillKind Parser::FillByName(const std::string& Text) const {
    if (Text == "average")
        return FillKind::Average;
    if (Text == "secure")
        return FillKind::Secure;
    if (Text == "solid")
        return FillKind::Solid;
    Fail("--fill must be average, secure or solid, not \"" + Text + "\"");
}

// Cuts the text at its commas and reads each piece with Int, so an empty piece, as in "10,,5" or
// "10,", is refused as no number. For "10,20,30,40" the pieces start at 0, 3, 6 and 9. The count
// is compared only at the end, and the message knows just the two shapes in use, 2 and 4 numbers.
std::vector<int> Parser::Ints(const std::string& Text, const std::string& Name, std::size_t Count) const {
    std::vector<int> values;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = Text.find(',', start);
        // After the last comma the length is npos - start, still more than what is left, so substr
        // takes the rest.
        values.push_back(Int(Text.substr(start, comma - start), Name));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (values.size() != Count)
        Fail(Name + (Count == 2 ? " needs X,Y" : " needs X,Y,W,H") + ", not \"" + Text + "\"");
    return values;
}

// Both limits are allowed values: a cell of 2 or 32 passes, 1 or 33 does not.
int Parser::InRange(const std::string& Text, const std::string& Name, int Low, int High) const {
    int value = Int(Text, Name);
    if (value < Low || value > High)
        Fail(Name + " must be " + std::to_string(Low) + " to " + std::to_string(High) + ", not " + Text);
    return value;
}

// The type as --type names it, and as a file of it is called.
const char* TypeOptionName(SaveType Type) {
    return SaveFormatOf(Type).Name;
}

std::string FileKindName(SaveType Type) {
    return AsciiUpperCase(TypeOptionName(Type));
}

// Standard input holds one picture, which can be read once. Convert's second
// name is its output: "convert - -" reads one and writes the other.
void CheckStandardInput(const Options& Options) {
    // Leaves convert's output name out of the count. With any other number of names all are
    // counted; CheckInfoOrConvert then refuses the wrong number.
    const auto end = Options.Subcommand == Command::Convert && Options.Inputs.size() == 2 ? Options.Inputs.begin() + 1
                                                                                          : Options.Inputs.end();
    if (std::count(Options.Inputs.begin(), end, StandardStream) > 1)
        throw UsageError("standard input (\"-\") can be read only once", Options.Subcommand);
}

// The output's type comes from --type or the output's extension, which must
// not name another: the window never writes such a file, and the program
// could not read it back. Standard output has no name: --type is needed.
void CheckOutputType(const Options& Options, const std::string& Output, const std::string& NamedAs) {
    auto fail = [&Options](const std::string& Message) { throw UsageError(Message, Options.Subcommand); };
    if (Output == StandardStream) {
        if (!Options.Type)
            fail("writing to standard output (\"-\") needs --type");
        return;
    }
    // Either source of the type is enough: "--type png" with the name "out" passes, and so does
    // "out.png" alone. Only having neither, or two that differ, fails.
    const std::optional<SaveType> named = SaveTypeForExtension(Output);
    if (!Options.Type && !named)
        fail("cannot tell the type of \"" + Output + "\": use --type or name it .jpg, .jpeg, .bmp, .png or .gif");
    if (Options.Type && named && *named != *Options.Type)
        fail(NamedAs + "\"" + Output + "\" names a " + FileKindName(*named) + " file, but --type is " +
             TypeOptionName(*Options.Type));
}

void CheckFind(const Options& Options) {
    if (Options.Inputs.size() != 1)
        throw UsageError("find needs one picture", Command::Find);
}

// Serves both commands: info needs one name or more, while convert's two are the picture and then
// the output.
void CheckInfoOrConvert(const Options& Options) {
    if (Options.Subcommand == Command::Info && Options.Inputs.empty())
        throw UsageError("info needs at least one picture", Command::Info);
    if (Options.Subcommand != Command::Convert)
        return;
    if (Options.Inputs.size() != 2)
        throw UsageError("convert needs one picture and one output name", Command::Convert);
    // OUT is given without an option, so there is no "-o " to put before its name in the message.
    CheckOutputType(Options, Options.Inputs[1], "");
}

void CheckMosaic(const Options& Options) {
    auto fail = [](const std::string& Message) { throw UsageError(Message, Command::Mosaic); };
    if (Options.Inputs.empty())
        fail("mosaic needs at least one picture");
    // 0 is the default and lies below MinCell, so it can only mean that --cell was not given.
    if (Options.Cell == 0)
        fail("mosaic needs --cell");
    if (Options.Steps.empty())
        fail("mosaic needs at least one --dab, --rect or --find");
    if (!Options.Output.empty() && !Options.OutDir.empty())
        fail("give either -o or --out-dir, not both");
    // From here on at most one of Output and OutDir is set, so the messages can name the one that
    // is lacking.
    if (Options.Inputs.size() > 1 && Options.OutDir.empty())
        fail("several pictures need --out-dir");
    if (Options.Output.empty() && Options.OutDir.empty())
        fail("mosaic needs -o OUT or --out-dir DIR");
    if (!Options.OutDir.empty() &&
        std::find(Options.Inputs.begin(), Options.Inputs.end(), StandardStream) != Options.Inputs.end())
        fail("the picture from standard input has no name to make m_NAME of: use -o");
    // With --out-dir there is no single name to check; each output gets its type later, from
    // --type or its picture.
    if (!Options.Output.empty())
        CheckOutputType(Options, Options.Output, "-o ");
}

} // namespace

// Help is answered before anything else is checked, and the checks on the whole line come after
// the parser, since options and pictures may stand in any order.
Options ParseOptions(const std::vector<std::string>& Args) {
    Options options;
    if (Args.empty())
        throw UsageError("no command given", Command::Help);
    if (IsHelp(Args[0]) || Args[0] == "help") {
        if (Args.size() > 1) {
            std::optional<Command> topic = CommandByName(Args[1]);
            if (!topic)
                throw UsageError("no such command \"" + Args[1] + "\"", Command::Help);
            options.HelpTopic = *topic;
        }
        return options;
    }
    std::optional<Command> command = CommandByName(Args[0]);
    if (!command)
        throw UsageError("no such command \"" + Args[0] + "\"", Command::Help);
    // Looks ahead for a request for help, so that it wins over mistakes elsewhere: "mosaic --cell
    // --help" shows the usage and does not take --help as the cell size.
    for (std::size_t i = 1; i < Args.size() && Args[i] != "--"; ++i) {
        if (IsHelp(Args[i])) {
            // Subcommand stays Help, its default; only the topic names the command.
            options.HelpTopic = *command;
            return options;
        }
    }
    options.Subcommand = *command;
    Parser(Args, options).Run();
    CheckStandardInput(options);
    if (options.Subcommand == Command::Mosaic)
        CheckMosaic(options);
    else if (options.Subcommand == Command::Find)
        CheckFind(options);
    else
        CheckInfoOrConvert(options);
    return options;
}
