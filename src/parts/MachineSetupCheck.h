// The setup check on this machine: the Linux readers behind each check, for the
// command line and the window alike.
#pragma once

#include <string>

#include "check/CheckReport.h"
#include "check/LoopbackCheck.h"

namespace ostrel::parts {

// Runs every check against the real machine for `portName` ("" for none), as
// the window and the headless run would use it; `runDevice` is the device this
// process's own run drives ("" for none), which is named and not opened; with a
// `loopback`, its pulses are sent and read back. Blocks for about two seconds;
// any thread.
check::CheckReport checkThisMachine(const std::string& portName, const std::string& runDevice = {},
                                    const check::LoopbackAsked& loopback = {});

// `text` (a refusal that names a command) with its command fitted to this machine
// and its user, as the check's fix lines are (check::fittedFix).
std::string fittedToThisMachine(const std::string& text);

}  // namespace ostrel::parts
