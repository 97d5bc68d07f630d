// Raises and lowers the main thread's priority with SCHED_FIFO and nice values.
#include "platform/linux/ThreadPriority.h"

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

MainThreadPriority::MainThreadPriority() : thread_(pthread_self()), threadId_(gettid()) {}

void MainThreadPriority::set(ThreadPriority priority) {
    if (priority == ThreadPriority::TimeCritical) {
        sched_param param{};
        param.sched_priority = highestRealTimePriority();
        if (param.sched_priority > 0 && pthread_setschedparam(thread_, SCHED_FIFO, &param) == 0)
            return;
        // No real-time scheduling for this user: the best the time-sharing class gives.
        if (setpriority(PRIO_PROCESS, static_cast<id_t>(threadId_), kLowestNice) != 0)
            setpriority(PRIO_PROCESS, static_cast<id_t>(threadId_), lowestAllowedNice());
        return;
    }
    sched_param param{};
    param.sched_priority = 0;
    pthread_setschedparam(thread_, SCHED_OTHER, &param);
    setpriority(PRIO_PROCESS, static_cast<id_t>(threadId_), kNormalNice);
}

}  // namespace ostrel::platform::linux_priority
