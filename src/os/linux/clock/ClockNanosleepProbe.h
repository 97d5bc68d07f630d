// Timed sleeps to absolute CLOCK_MONOTONIC times, measured as the engine's thread sleeps.
#pragma once

#include "os/WakeLatency.h"

namespace ostrel::os::linux_clock {

class ClockNanosleepProbe final : public WakeLatencyProbe {
public:
    // clock_nanosleep(TIMER_ABSTIME) to each target, then clock_gettime: the
    // difference is the wake-up's lateness.
    std::vector<std::chrono::nanoseconds> measure(std::chrono::nanoseconds period,
                                                  std::chrono::nanoseconds total) override;
};

}  // namespace ostrel::os::linux_clock
