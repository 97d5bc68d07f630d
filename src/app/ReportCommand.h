// ostrelo --report: the pulse log's day files drawn as one picture, or their figures as JSON.
#pragma once

#include "app/CommandLine.h"

namespace ostrel::app {

// Reads the files, then writes the picture or prints the JSON; a file that cannot
// be read or is no pulse log is named on stderr. Needs no display.
// @return 0, or kExitReportFailed.
int runReportCommand(int& argc, char** argv, const CommandLine& commandLine);

}  // namespace ostrel::app
