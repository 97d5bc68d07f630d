// The program's command line, read before anything touches the window system.
#pragma once

#include <optional>
#include <string>

#include <QStringList>

#include "app/HeadlessOptions.h"

namespace ostrel::app {

// What the command line asks for.
struct CommandLine {
    enum class Action {
        OpenWindow,    // no arguments
        RunHeadless,   // --headless [its options]: the pulses without a window
        CheckSetup,    // --check [--port NAME] [--json]: the setup report on stdout
        PrintHelp,     // --help: the usage and the options on stdout
        PrintVersion,  // --version: "<program> <version>" on stdout
        Refuse,        // anything else: the error and the usage line on stderr
    };
    Action action = Action::OpenWindow;
    // The program's name for messages: the base name of its path.
    std::string program;
    // What to print for PrintHelp, PrintVersion and Refuse, ending in a newline.
    std::string text;
    // For RunHeadless: its options as given.
    HeadlessRequest headless;
    // For CheckSetup: the port to check (else the saved one), and JSON instead of text.
    std::optional<std::string> checkPort;
    bool json = false;
};

// Exit statuses, as --help lists them. 0: ended normally, 1: no display for the window.
inline constexpr int kExitCheckFailed = 1;       // --check: at least one check failed
inline constexpr int kExitUsageError = 2;        // a command line that is refused
inline constexpr int kExitPortOpenFailed = 3;    // --headless: the port cannot be opened
inline constexpr int kExitPortSetupFailed = 4;   // --headless: DTR cannot be asserted on it

// Parses `arguments`, the program's path first; the program is named by the
// path's base name. Needs no application object.
CommandLine parseCommandLine(const QStringList& arguments, const QString& version);

// "<program>: <problem>" and the usage line, for a command line refused after parsing.
std::string refusalText(const std::string& program, const std::string& problem);

// Prints the text of a command line that neither opens the window nor runs
// headless where it belongs. @return the process's exit status: 0, or
// kExitUsageError when refused.
int printCommandLineOutcome(const CommandLine& commandLine);

}  // namespace ostrel::app
