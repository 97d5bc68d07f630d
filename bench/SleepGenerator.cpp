// The sleep-based pulse generator.
#include "bench/SleepGenerator.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include "bench/LatencyStats.h"

namespace ostrel::bench {
namespace {

constexpr long kPreTriggerNs = std::chrono::nanoseconds{kPreTriggerOffset}.count();

bool isBefore(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// The instants are x.000 and x.950 of every second; this is the first after `now`.
timespec firstInstantAfter(const timespec& now) {
    if (now.tv_nsec < kPreTriggerNs)
        return {now.tv_sec, kPreTriggerNs};
    return {now.tv_sec + 1, 0};
}

timespec instantAfter(const timespec& instant) {
    if (instant.tv_nsec == 0)
        return {instant.tv_sec, kPreTriggerNs};
    return {instant.tv_sec + 1, 0};
}

}  // namespace

bool runSleepGenerator(os::RealtimePriority& priority, os::SerialLine& line, os::PortHandle port, timespec stop) {
    bool realTime = false;
    // A thread of its own: the raised priority ends with it.
    std::thread([&] {
        realTime = priority.raiseCallingThread().kind == os::PriorityGrant::Kind::RealTime;
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        for (timespec next = firstInstantAfter(now); isBefore(next, stop); next = instantAfter(next)) {
            while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &next, nullptr) == EINTR) {
            }
            line.lowerDtr(port);
            line.raiseDtr(port);
        }
    }).join();
    return realTime;
}

}  // namespace ostrel::bench
