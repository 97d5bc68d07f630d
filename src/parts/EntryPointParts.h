// The few parts of the system that the entry points use themselves, outside the
// bundles of services: the files written whole, the signals that would end the
// process, and whether a display answers. Named here so that only parts/
// names the Linux implementation of each.
#pragma once

#include <string>

#include "os/linux/desktop/DisplayConnection.h"
#include "os/linux/desktop/DisplaySession.h"
#include "os/linux/system/PosixWholeFiles.h"
#include "os/linux/system/TerminationSignals.h"

namespace ostrel::parts {

using WholeFiles = os::linux_file::PosixWholeFiles;
using TerminationSignals = os::linux_signals::TerminationSignals;
using os::linux_signals::asksToStop;
using os::linux_signals::blockTerminationSignals;

// "" when the display server answers, else why not, in words for the user.
inline std::string displayConnectionFailure(os::DisplayServer server) {
    return os::linux_display::connectionFailure(server);
}

}  // namespace ostrel::parts
