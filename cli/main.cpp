// quilto-cli: the window's loading, brush and saving from the command line.

#include "cli/Commands.h"
#include "cli/Options.h"
#include "cli/Usage.h"

#include "files/MessageText.h"
#include "files/SignalCleanup.h"

#include <csignal>
#include <exception>
#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    // A save that these signals interrupt leaves no temporary file.
    SignalCleanup::Install({SIGINT, SIGTERM, SIGHUP});
    Options options;
    try {
        options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        std::cerr << "quilto-cli: " << error.what() << "\n\n" << UsageText(error.UsageCommand);
        return 2;
    }
    if (options.Subcommand == Command::Help) {
        std::cout << UsageText(options.HelpTopic);
        return 0;
    }
    Console console{std::cin, std::cout, std::cerr, isatty(STDERR_FILENO) != 0};
    try {
        return RunCommand(options, console);
    } catch (const std::exception& error) {
        std::cerr << "quilto-cli: " << WithFullStop(error.what()) << '\n';
        return 1;
    }
}
