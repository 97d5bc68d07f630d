// Measures wake-up lateness the way a cyclic real-time test does.
#include "os/linux/clock/ClockNanosleepProbe.h"

#include <time.h>

namespace ostrel::os::linux_clock {
namespace {

// Sleeps to a row of absolute times one period apart and notes how long after each the thread ran
// again. Times stay in nanoseconds and are split into a timespec only for the sleep.
std::chrono::nanoseconds monotonicNow() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

timespec asTimespec(std::chrono::nanoseconds time) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time);
    return {static_cast<time_t>(seconds.count()), static_cast<long>((time - seconds).count())};
}

}  // namespace

std::vector<std::chrono::nanoseconds> ClockNanosleepProbe::measure(std::chrono::nanoseconds period,
                                                                   std::chrono::nanoseconds total) {
    std::vector<std::chrono::nanoseconds> lateness;
    // A zero period would divide by zero below and never move the target on.
    if (period <= std::chrono::nanoseconds::zero())
        return lateness;
    lateness.reserve(static_cast<std::size_t>(total / period));
    const std::chrono::nanoseconds start = monotonicNow();
    // Targets are counted from the start, so one late wake-up does not shift the next. A total of
    // 10 ms with a period of 3 ms gives targets at 3, 6 and 9 ms.
    for (std::chrono::nanoseconds target = start + period; target <= start + total; target += period) {
        const timespec wake = asTimespec(target);
        // EINTR: a signal cut the sleep short; that wake-up is not one to measure.
        if (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) != 0)
            continue;
        lateness.push_back(monotonicNow() - target);
    }
    return lateness;
}

}  // namespace ostrel::os::linux_clock
