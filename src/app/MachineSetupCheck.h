// The setup check on this machine: the Linux readers behind each check, for the
// command line and the window alike.
#pragma once

#include <string>

#include "check/CheckReport.h"

namespace ostrel::app {

// Runs every check against the real machine for `portName` ("" for none), as
// `applicationName`'s window and headless run would use it. Blocks for about
// two seconds; any thread.
check::CheckReport checkThisMachine(const std::string& portName);

}  // namespace ostrel::app
