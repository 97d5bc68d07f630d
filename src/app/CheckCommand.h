// ostrelo --check: the setup report on stdout.
#pragma once

#include "app/CommandLine.h"

namespace ostrel::app {

// Checks the port of --port, else the window's saved one, and prints the report
// as text or, with --json, as JSON. Needs no display and changes nothing; makes
// the process's QCoreApplication, for the D-Bus call to RealtimeKit.
// @return 0 when no check failed, kExitCheckFailed when one did.
int runCheckCommand(int& argc, char** argv, const CommandLine& commandLine);

}  // namespace ostrel::app
