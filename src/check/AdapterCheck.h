// The adapter check: which driver and bus stand between the pulse line's call and the wire.
#pragma once

#include "check/CheckReport.h"
#include "os/PortNode.h"

namespace ostrel::check {

// ok for every adapter found, with its driver, USB speed and FTDI latency timer,
// and what they mean for how long the line's call takes; warn when the port's
// device could not be looked at. Without a port named: ok, nothing to look at.
CheckLine adapterCheck(const os::PortNode& node, bool portNamed);

}  // namespace ostrel::check
