// A plain sleep-until-the-instant generator, for comparison: DTR pulses issued
// right after sleeping to each instant at real-time priority, with no polling.
#pragma once

#include <time.h>

#include "os/PortHandle.h"
#include "os/RealtimePriority.h"
#include "os/SerialLine.h"

namespace ostrel::bench {

// On a thread of its own, raised through `priority` as the engine's is, until
// `stop`: sleeps with clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME) to every
// turn of the second and every x.950 and there pulses `port` on `line`: DTR
// low, then DTR high. Returns when that thread has ended.
// @return whether the thread ran under SCHED_FIFO.
bool runSleepGenerator(os::RealtimePriority& priority, os::SerialLine& line, os::PortHandle port, timespec stop);

}  // namespace ostrel::bench
