// Raises the calling thread with SCHED_FIFO, or failing that a nice value.
#include "platform/linux/ThreadPriority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace ostrel::platform::linux_priority {
namespace {

constexpr int kNormalNice = 0;
constexpr int kLowestNice = -20;

int highestRealTimePriority() {
    const int highest = sched_get_priority_max(SCHED_FIFO);
    rlimit limit{};
    if (geteuid() != 0 && getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return std::min<int>(highest, static_cast<int>(limit.rlim_cur));
    return highest;
}

// The lowest nice value RLIMIT_NICE allows: its ceiling is 20 - limit.
int lowestAllowedNice() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NICE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kLowestNice;
    return std::clamp(20 - static_cast<int>(limit.rlim_cur), kLowestNice, kNormalNice);
}

}  // namespace

PriorityGrant CallingThreadPriority::raiseCallingThread() {
    sched_param param{};
    param.sched_priority = highestRealTimePriority();
    if (param.sched_priority > 0 && pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0)
        return {PriorityGrant::Kind::RealTime, param.sched_priority, false};
    // No real-time scheduling for this user: the best the time-sharing class gives.
    const id_t thread = static_cast<id_t>(gettid());
    for (int nice : {kLowestNice, lowestAllowedNice()})
        if (nice < kNormalNice && setpriority(PRIO_PROCESS, thread, nice) == 0)
            return {PriorityGrant::Kind::Nice, nice, false};
    return {};
}

}  // namespace ostrel::platform::linux_priority
