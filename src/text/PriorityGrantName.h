// What a priority grant gave the thread, in the words every text of it uses.
#pragma once

#include <string>

#include "os/RealtimePriority.h"

namespace ostrel::text {

// "SCHED_FIFO 99", "nice -20", or "normal priority" for a thread not raised.
std::string priorityGrantName(const os::PriorityGrant& grant);

}  // namespace ostrel::text
