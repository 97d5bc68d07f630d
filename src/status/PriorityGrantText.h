// The one line that tells the user what priority the pulse thread obtained.
#pragma once

#include <string>

#include "os/RealtimePriority.h"

namespace ostrel::status {

// "real-time priority: granted (SCHED_FIFO 99)", "... granted via RealtimeKit
// (SCHED_FIFO 20)", or "real-time priority: refused, pulses less exact", with
// the nice value taken instead when there is one.
std::string priorityGrantText(const os::PriorityGrant& grant);

}  // namespace ostrel::status
