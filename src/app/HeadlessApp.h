// The process of a run without the window: a core application with no display
// connection, the system's parts, the runner and the signals that end it.
#pragma once

#include "app/CommandLine.h"

namespace ostrel::app {

// Runs the pulses headless as `commandLine` asks, until SIGTERM, SIGINT, SIGQUIT
// or SIGXCPU. The termination signals must already be blocked
// (blockTerminationSignals()).
// @return the process's exit status: 0 after a signal, or the start-up failure's
// (kExitUsageError, kExitPortOpenFailed, kExitPortSetupFailed).
int runHeadless(int& argc, char** argv, const CommandLine& commandLine);

}  // namespace ostrel::app
