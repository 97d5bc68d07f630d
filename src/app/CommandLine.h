// The program's command line, read before anything touches the window system.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QStringList>

#include "headless/ExitStatus.h"
#include "headless/HeadlessOptions.h"
#include "os/UtcSample.h"

namespace ostrel::app {

// The exit statuses and the headless options belong to the headless mode; the command line names them.
using headless::HeadlessRequest;
using headless::kExitCheckFailed;
using headless::kExitNoDisplay;
using headless::kExitPortOpenFailed;
using headless::kExitPortSetupFailed;
using headless::kExitReportFailed;
using headless::kExitUsageError;

// What the command line asks for.
struct CommandLine {
    enum class Action {
        OpenWindow,    // no arguments
        RunHeadless,   // --headless [its options]: the pulses without a window
        CheckSetup,    // --check [--port NAME] [--loopback INPUT] [--json]: the setup report on stdout
        DrawReport,    // --report FILE... [--output FILE | --json] [--from TIME] [--to TIME]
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
    // For CheckSetup: the port to check (else the saved one), its loopback as
    // --loopback gave it (else the saved one), and JSON instead of text.
    std::optional<std::string> checkPort;
    std::optional<std::string> checkLoopback;
    bool json = false;
    // For DrawReport: the pulse log's day files, the picture to write (.png or
    // .svg; empty with --json), and the period, [from, to), UTC.
    std::vector<std::string> reportFiles;
    std::string reportOutput;
    std::optional<os::UtcSample> reportFrom, reportTo;
    // --metrics FILE, for the window and the headless run alike.
    std::optional<std::string> metrics;
};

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
