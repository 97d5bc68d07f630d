// Spins on the clock at real-time priority and counts the gaps between readings.
#include "bench/MachineFloor.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "bench/MachineLoad.h"

namespace ostrel::bench {
namespace {

using std::chrono::nanoseconds;

std::int64_t nowNs() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// One burst of readings that adds its gaps to `floor`, so repeated calls accumulate over the whole
// measurement. The end is fixed from the starting reading, so a long gap uses up the burst instead
// of prolonging it by its own length.
void spinOnce(MachineFloor& floor) {
    const std::int64_t start = nowNs();
    const std::int64_t end = start + nanoseconds{kSpinPerSecond}.count();
    std::int64_t previous = start;
    std::int64_t now = start;
    while ((now = nowNs()) < end) {
        const nanoseconds gap{now - previous};
        previous = now;
        if (gap <= std::chrono::microseconds{10})
            continue;
        // The counters nest: a gap of 150 us counts as over 10 us and over 100 us, and one of 2 ms
        // counts in all three.
        ++floor.gapsOver10us;
        floor.gapsOver100us += gap > std::chrono::microseconds{100};
        floor.gapsOver1ms += gap > std::chrono::milliseconds{1};
        floor.longestGap = std::max(floor.longestGap, gap);
    }
    floor.spun += nanoseconds{now - start};
}

}  // namespace

MachineFloor measureMachineFloor(std::chrono::seconds duration, FloorPlacement placement) {
    MachineFloor floor;
    const CpuTimes before = readCpuTimes();
    // The thread is joined at once, so the captured references stay valid, and `floor` is read
    // below only after the last write. The affinity and priority set here end with the thread and
    // leave the caller's own as they were.
    std::thread([&] {
        if (placement.cpu >= 0) {
            cpu_set_t cores;
            CPU_ZERO(&cores);
            CPU_SET(placement.cpu, &cores);
            pthread_setaffinity_np(pthread_self(), sizeof cores, &cores);
        }
        sched_param param{};
        // On Linux the highest SCHED_FIFO priority is 99, so a `belowTop` of 1 asks for 98. A
        // refusal does not stop the measurement; it is only noted in `realTime`.
        param.sched_priority = sched_get_priority_max(SCHED_FIFO) - placement.belowTop;
        floor.realTime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
        for (auto second = std::chrono::seconds{0}; second < duration; ++second) {
            spinOnce(floor);
            std::this_thread::sleep_for(std::chrono::seconds{1} - kSpinPerSecond);
        }
    }).join();
    // Steal is taken over the whole run, the sleeps between bursts included, and over all cores,
    // not just the one spun on.
    floor.stealSeconds = machineLoadBetween(before, readCpuTimes()).stealSeconds;
    return floor;
}

int allowedCoreCount() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0)
        return static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    return CPU_COUNT(&cores);
}

int lastAllowedCore() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0)
        return static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)) - 1;
    // Searching downwards makes the first hit the highest allowed core. Core 0 is not tested: it
    // is what remains when no higher one is allowed.
    for (int core = CPU_SETSIZE - 1; core > 0; --core)
        if (CPU_ISSET(core, &cores))
            return core;
    return 0;
}

}  // namespace ostrel::bench
