// Sets the calling thread's scheduling policy, nice value and the process's
// real-time CPU limit with the kernel's own calls.
#include "os/linux/scheduling/ThreadScheduling.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace ostrel::os::linux_priority {
namespace {

constexpr int kNormalNice = 0;
constexpr int kLowestNice = -20;

// The highest SCHED_FIFO priority RLIMIT_RTPRIO lets a process without
// CAP_SYS_NICE take; 0 when it allows none.
int realTimePriorityLimit(int highest) {
    rlimit limit{};
    if (getrlimit(RLIMIT_RTPRIO, &limit) != 0)
        return 0;
    if (limit.rlim_cur == RLIM_INFINITY)
        return highest;
    return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, static_cast<rlim_t>(highest)));
}

// The lowest nice value RLIMIT_NICE allows: its ceiling is 20 - limit.
int lowestAllowedNice() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NICE, &limit) != 0)
        return kNormalNice;
    if (limit.rlim_cur == RLIM_INFINITY)
        return kLowestNice;
    return std::clamp(20 - static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 40)), kLowestNice, kNormalNice);
}

bool setFifo(int priority) {
    sched_param param{};
    param.sched_priority = priority;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

bool setNice(int nice) { return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice) == 0; }

}  // namespace

int LinuxThreadScheduling::highestRealTimePriority() { return sched_get_priority_max(SCHED_FIFO); }

int LinuxThreadScheduling::takeRealTime(int below) {
    const int highest = highestRealTimePriority();
    const int wanted = highest - below;
    if (wanted > 0 && setFifo(wanted))
        return wanted;
    const int limited = realTimePriorityLimit(highest) - below;
    if (limited > 0 && limited < wanted && setFifo(limited))
        return limited;
    return 0;
}

bool LinuxThreadScheduling::capRealTimeCpu(std::chrono::microseconds ceiling) {
    rlimit limit{};
    if (ceiling.count() <= 0 || getrlimit(RLIMIT_RTTIME, &limit) != 0)
        return false;
    // RLIM_INFINITY is the largest rlim_t, so min() also replaces "unlimited".
    limit.rlim_max = std::min(limit.rlim_max, static_cast<rlim_t>(ceiling.count()));
    limit.rlim_cur = std::min(limit.rlim_cur, limit.rlim_max);
    return setrlimit(RLIMIT_RTTIME, &limit) == 0;
}

std::optional<int> LinuxThreadScheduling::takeLowestNice() {
    if (setNice(kLowestNice))
        return kLowestNice;
    const int allowed = lowestAllowedNice();
    if (allowed < kNormalNice && setNice(allowed))
        return allowed;
    return std::nullopt;
}

}  // namespace ostrel::os::linux_priority
