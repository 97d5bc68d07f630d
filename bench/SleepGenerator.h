// A plain sleep-until-the-instant generator, for comparison: DTR pulses issued
// right after sleeping to each instant at real-time priority, with no polling.
#pragma once

#include <time.h>

#include "platform/PortHandle.h"
#include "platform/RealtimePriority.h"
#include "platform/SerialLine.h"

namespace ostrel::bench {

// On a thread of its own, raised through `priority` as the engine's is, until
// `stop`: sleeps with clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME) to every
// turn of the second and every x.950 and there pulses `port` on `line`: DTR
// low, then DTR high. Returns when that thread has ended.
// @return whether the thread ran under SCHED_FIFO.
bool runSleepGenerator(platform::RealtimePriority& priority, platform::SerialLine& line, platform::PortHandle port,
                       timespec stop);

}  // namespace ostrel::bench
