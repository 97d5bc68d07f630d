// The priority check: what the pulse thread gets, and by which route.
#pragma once

#include <string>

#include "check/CheckReport.h"
#include "os/RealtimePriority.h"
#include "os/SchedulingLimits.h"

namespace ostrel::check {

// ok for SCHED_FIFO, named by its route: CAP_SYS_NICE, RLIMIT_RTPRIO or
// RealtimeKit. warn for a nice value only, or nothing: with the limits.d line
// for `userName` and the setcap command that would make it real-time.
CheckLine priorityCheck(const os::PriorityGrant& grant, const os::SchedulingLimits& limits,
                        const std::string& userName);

// The fix that priorityCheck gives when the thread is not real-time.
std::string realTimeFix(const std::string& userName);

}  // namespace ostrel::check
