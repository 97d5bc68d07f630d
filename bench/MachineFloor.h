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
// Where the spinning thread runs: alone before the phases, at the top
// priority; or beside a pulse engine, one below it, so that the engine always
// takes the CPU from it, and held to one core.
struct FloorPlacement {
    int belowTop = 0;  // SCHED_FIFO priorities below the highest
    int cpu = -1;      // the core it is held to; -1: any
};
MachineFloor measureMachineFloor(std::chrono::seconds duration, FloorPlacement placement = {});

// The cores this process may run on (taskset, a cgroup's cpuset): how many, and
// the highest, so that a thread placed "on the last core" stays among them.
int allowedCoreCount();
int lastAllowedCore();

}  // namespace ostrel::bench
