// The machine's own floor under any spinning design: a thread at the top
// SCHED_FIFO priority that does nothing but read the clock, and the gaps
// between its readings, which only interrupts, the kernel or the hypervisor
// can open.
#pragma once

#include <chrono>
#include <cstdint>

namespace ostrel::bench {

struct MachineFloor {
    bool realTime = false;
    std::chrono::nanoseconds spun{};  // time spent reading the clock
    std::int64_t gapsOver10us = 0;
    std::int64_t gapsOver100us = 0;
    std::int64_t gapsOver1ms = 0;
    std::chrono::nanoseconds longestGap{};
    double stealSeconds = 0;  // what the steal counter saw meanwhile
};

// On a thread of its own, for `duration`: spins for kSpinPerSecond of every
// second (the rest asleep, as real-time throttling would otherwise cut in).
inline constexpr std::chrono::milliseconds kSpinPerSecond{400};
MachineFloor measureMachineFloor(std::chrono::seconds duration);

}  // namespace ostrel::bench
