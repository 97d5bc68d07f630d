// The clock check: does a time service discipline the system clock, and how well.
#pragma once

#include <chrono>
#include <vector>

#include "check/CheckReport.h"
#include "os/KernelClockState.h"
#include "os/ProcessTable.h"

namespace ostrel::check {

// An estimated error at or above this is large for edges meant to sit on the second.
inline constexpr std::chrono::microseconds kLargeEstimatedError{1000};
// A maximum error at or above this says the service has not kept the clock for a while.
inline constexpr std::chrono::microseconds kLargeMaximumError{100'000};

// From adjtimex's state and the running processes: ok when a time service runs
// (chronyd, systemd-timesyncd, ntpd, ptp4l, phc2sys) and the kernel says the clock
// is synchronized with errors below the limits above; otherwise warn, with the
// command that installs a service or shows why the running one is not there yet.
// The kernel's TAI offset, which the TAI and GPS time scales need, and an
// armed leap second are told in either case.
CheckLine clockCheck(const os::KernelClockState& state, const std::vector<os::ProcessInfo>& running);

}  // namespace ostrel::check
