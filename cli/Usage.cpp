/*
 * Holds the help of quilto-cli as fixed text and hands out one command's part or all of it.
 * UsageText picks by command; for Help it joins the four command texts with general notes on
 * formats, limits, standard input, exit status and saving. The numbers and names in the texts are
 * typed out, not built from the constants they describe, so a change to a limit, a default or an
 * option has to be made here as well.
 */
#include "cli/Usage.h"

namespace {

// Each line of these texts is a literal of its own that ends in \n; the compiler joins them into
// one string. A line added without its \n would run into the next.
const char* const InfoUsage = "quilto-cli info PICTURE...\n"
                              "  Prints NAME<TAB>WIDTH<TAB>HEIGHT for each picture, decoded as the window loads it.\n"
                              "  A PICTURE of - is read from standard input (at most 1 GiB + 1 MiB of it).\n";

// The types listed are those that Parser::Type and CheckOutputType name in their messages, and the
// default of 80 is that of Options::Quality. --type is asked for with an OUT of - because that
// name has no extension to tell the type.
const char* const ConvertUsage = "quilto-cli convert IN OUT [--type T] [--quality N]\n"
                                 "  Decodes IN as the window loads it and writes OUT as the window saves it, the type\n"
                                 "  chosen by --type or OUT's extension: .jpg or .jpeg, .bmp, .png, .gif (any case).\n"
                                 "  An IN of - is read from standard input (at most 1 GiB + 1 MiB of it), an OUT\n"
                                 "  of - (with --type) written to standard output.\n"
                                 "  --type T      jpeg, bmp, png or gif\n"
                                 "  --quality N   JPEG quality, as the JpegQuality setting (default 80)\n";

// Repeats several values held elsewhere: 2 to 32 for MinCell and MaxCell, 1 to 12 for MinBrush and
// MaxBrush, 256 for MaxJobs, a brush of 3 and a quality of 80 from Options, and the 8 bytes a
// pixel of ClaimedBytes. The options listed are those taken by MosaicOption, FillOption and
// FindOption and, for --type and --quality, by Parser::Option itself.
const char* const MosaicUsage =
    "quilto-cli mosaic IN... --cell C [--brush B] (--dab X,Y | --rect X,Y,W,H | --find KIND)...\n"
    "                  [--find-lang LANGS] [--fill average|secure|solid] [--fill-key N]\n"
    "                  [-o OUT | --out-dir DIR] [--type jpeg|bmp|png|gif] [--quality N] [--quiet]\n"
    "                  [--jobs N]\n"
    "  Paints the steps in the order given and saves each picture as the window does.\n"
    "  An IN of - is read from standard input (its type from its first bytes, at most\n"
    "  1 GiB + 1 MiB of it), an OUT of - (with --type) written to standard output once the\n"
    "  whole picture is encoded.\n"
    "  --cell C        cell size in pixels, 2 to 32 (required)\n"
    "  --brush B       brush size in cells, 1 to 12 (default 3)\n"
    "  --dab X,Y       one dab of the brush at pixel X,Y, as one mouse move of a stroke\n"
    "  --rect X,Y,W,H  every cell that the rectangle touches\n"
    "  --find KIND     read the text of the picture as loaded and cover every item of KIND\n"
    "                  found (email, phone, card, iban, url or text; see find below), each\n"
    "                  as --rect with the box that find prints; give it once for each kind.\n"
    "                  The items are painted where the first --find stands among the steps\n"
    "  --find-lang L   the languages of the text, as for find\n"
    "  --fill F        how the cells are filled, as the window's fill menu offers:\n"
    "                  average (default) gives each cell its average colour; secure the\n"
    "                  average of its block of 4 x 4 cells in the picture as loaded, with a\n"
    "                  keyed noise of up to 32 per channel, which text cannot be read back\n"
    "                  from; solid makes it black\n"
    "  --fill-key N    the secure fill's key, 0 to 18446744073709551615: the same key gives\n"
    "                  the same noise; without it each picture gets a random one\n"
    "  -o OUT          the output of a single picture; its type from --type or OUT's extension,\n"
    "                  which must not name another type\n"
    "  --out-dir DIR   where m_NAME goes for each picture, with the extension of its type;\n"
    "                  the type by default that of the picture (PNG for WebP, AVIF and\n"
    "                  HEIF, which are read only); DIR and its parents are made when missing\n"
    "  --type T        jpeg, bmp, png or gif\n"
    "  --quality N     JPEG quality, as the JpegQuality setting (default 80)\n"
    "  --quiet         no progress line\n"
    "  --jobs N        pictures worked on at once, 1 to 256 (default: one for each processor\n"
    "                  the program may run on). A picture starts only while its size and the\n"
    "                  sizes of those being worked on, as their headers claim them (8 bytes a\n"
    "                  pixel), fit in half of the memory available at the start (MemAvailable),\n"
    "                  or when no other is being worked on. Messages, the progress line and\n"
    "                  the files are those of --jobs 1, which works on one picture after the\n"
    "                  other.\n";

// The kinds are the same six that the error message of Parser::FindKindOption lists, and
// eng+chi_sim is the default of Options::FindLanguages. --text stands only here, as the parser
// knows it for find alone; --find and --find-lang are shared with mosaic.
const char* const FindUsage =
    "quilto-cli find IN [--find KIND]... [--text] [--find-lang LANGS]\n"
    "  Reads the text of IN (dark on light and light on dark) and prints one line for each item\n"
    "  of the kinds asked, in reading order: KIND<TAB>X,Y,W,H, the box of the words it spans\n"
    "  grown by 2 pixels on each side and cut by the picture, which mosaic --rect X,Y,W,H\n"
    "  covers. Nothing read is written anywhere else. Exit status 0 when the text was read,\n"
    "  also when nothing was found; 1 when the picture or its text could not be read.\n"
    "  Reading text can miss some: check the picture before you share it. A long picture is\n"
    "  read in bands; one wider than 32000 pixels cannot be read.\n"
    "  --find KIND     what to find, once for each kind (default: email, phone, card, iban\n"
    "                  and url):\n"
    "                  email  an address such as name@example.com, also in <> or before\n"
    "                         punctuation\n"
    "                  phone  7 to 15 digits with spaces, -, ., brackets and a leading +\n"
    "                  card   13 to 19 digits in groups that pass the Luhn check\n"
    "                  iban   a country code, two check digits and the account, passing\n"
    "                         the mod-97 check\n"
    "                  url    a link with a scheme (https://) or starting www.\n"
    "                  text   every word\n"
    "  --text          add a tab and the text read to each line\n"
    "  --find-lang L   the languages of the text, + between them, as Tesseract's language\n"
    "                  data is named (default eng+chi_sim; others need their tesseract-ocr-*\n"
    "                  package)\n";

// Ends in an empty line of its own, so UsageText adds none between it and the first command.
const char* const Header = "Usage: quilto-cli COMMAND ARGS...   (quilto-cli COMMAND --help: one command)\n\n";

// More types are read than written: WebP, AVIF and HEIF are missing from the second list, which
// has to agree with what --type accepts.
const char* const Formats = "Pictures are read from BMP, JPEG, PNG, GIF, WebP, AVIF and HEIF (HEIC) files, each\n"
                            "type known by its extension (any case), standard input by its first bytes; they are\n"
                            "written as JPEG, BMP, PNG or GIF.\n";

// The cap is given in three forms that must stay equal: 2^28, 268435456 and 16384 x 16384.
const char* const Limits = "A picture of more than 2^28 = 268435456 pixels (16384 x 16384) is refused, as the window\n"
                           "refuses it, before its pixels are read.\n";
// The byte count is StandardInput::MaxBytes, 1073741824 + 1048576 = 1074790400, and also stands in
// StandardInput::CapMessage. The most pixels at 4 bytes each, 268435456 * 4, fill exactly the 1
// GiB, which leaves the 1 MiB for the headers of the BMP.
const char* const StandardInputNote =
    "Standard input (-) is read only as far as its picture needs, its type decided by its first\n"
    "bytes: what is no picture is refused at once. At most 1 GiB + 1 MiB (1074790400 bytes) of it\n"
    "are read, room for a 32-bit BMP of the most pixels a picture may have (268435456); a picture\n"
    "that needs more is refused.\n";

// 0 and 1 are what RunCommand returns; 2 is kept for a command line that is refused before any
// picture is worked on, so a script can tell the two failures apart.
const char* const ExitStatus =
    "Exit status: 0 when every picture succeeded, 1 when any failed, 2 for a wrong command line.\n";

const char* const Saving =
    "Saving: a file is replaced only once its new content is complete. A run ended by SIGINT,\n"
    "SIGTERM or SIGHUP leaves no temporary file; where the file system has unnamed files, neither\n"
    "does a killed one. A file that may be written in a folder that may not is written in place\n"
    "once the whole picture is encoded: a crash or a full disk during that write can leave it\n"
    "incomplete.\n";

} // namespace

// The parameter hides the enum of the same name, yet Command::Info still means the enum, as a name
// before :: is looked up among types and namespaces and not variables.
std::string UsageText(Command Command) {
    switch (Command) {
    case Command::Info:
        return InfoUsage;
    case Command::Convert:
        return ConvertUsage;
    case Command::Mosaic:
        return MosaicUsage;
    case Command::Find:
        return FindUsage;
    case Command::Help:
        // Leaves the switch for the full text below. As there is no default label, compilers can
        // warn when a command is added to the enum without a case here.
        break;
    }
    // The first piece has to be a std::string, since two plain character pointers cannot be added.
    // Each text ends its own last line, so the "\n" between two of them makes an empty line.
    return std::string(Header) + InfoUsage + "\n" + ConvertUsage + "\n" + MosaicUsage + "\n" + FindUsage + "\n" +
           Formats + "\n" + Limits + "\n" + StandardInputNote + "\n" + ExitStatus + "\n" + Saving;
}
