// The program's command line, read before anything touches the window system.
#pragma once

#include <string>

#include <QStringList>

namespace ostrel::app {

// What the command line asks for. A mode added later (a run without the window,
// with its port and pulse options) adds an action and the fields it carries.
struct CommandLine {
    enum class Action {
        OpenWindow,    // no arguments
        PrintHelp,     // --help: the usage and the options on stdout
        PrintVersion,  // --version: "<program> <version>" on stdout
        Refuse,        // anything else: the error and the usage line on stderr
    };
    Action action = Action::OpenWindow;
    // The program's name for messages: the base name of its path.
    std::string program;
    // What to print for every action but OpenWindow, ending in a newline.
    std::string text;
};

// The exit status of a command line that is refused.
inline constexpr int kExitUsageError = 2;

// Parses `arguments`, the program's path first; the program is named by the
// path's base name. Needs no application object.
CommandLine parseCommandLine(const QStringList& arguments, const QString& version);

// Prints the text of a command line that does not open the window where it
// belongs. @return the process's exit status: 0, or kExitUsageError when refused.
int printCommandLineOutcome(const CommandLine& commandLine);

}  // namespace ostrel::app
