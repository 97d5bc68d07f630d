// The reference that the scheduler is measured against: DTR pulses issued
// after sleeping to each instant at real-time priority, with no polling.
#pragma once

#include <time.h>

#include "platform/Platform.h"

namespace ostrel::bench {

// Runs on the calling thread, which must be the one whose priority `platform`
// changes (the main thread). Raises it as the scheduler does, then, until
// `stop`, sleeps with clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME) to every
// turn of the second and every x.950 and there issues the scheduler's pulse:
// DTR low, then DTR high, on `port`. Lowers the priority before returning.
// @return whether the thread ran under SCHED_FIFO.
bool runSleepGenerator(platform::Platform& platform, platform::PortHandle port, timespec stop);

}  // namespace ostrel::bench
