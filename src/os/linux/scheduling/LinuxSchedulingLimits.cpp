// Reads what the process may take of the scheduler without asking.
#include "os/linux/scheduling/LinuxSchedulingLimits.h"

#include <sys/resource.h>

#include <algorithm>
#include <climits>

#include "os/linux/system/ProcText.h"

namespace ostrel::os::linux_priority {
namespace {

constexpr unsigned kCapSysNice = 23;  // CAP_SYS_NICE in <linux/capability.h>

}  // namespace

SchedulingLimits LinuxSchedulingLimits::read() {
    SchedulingLimits limits;
    rlimit limit{};
    if (::getrlimit(RLIMIT_RTPRIO, &limit) != 0)
        limits.realTimePriorityLimit = 0;
    else if (limit.rlim_cur != RLIM_INFINITY)
        limits.realTimePriorityLimit = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, INT_MAX));
    limits.capSysNice =
        linux_proc::hasEffectiveCapability(linux_proc::readKernelText("/proc/self/status"), kCapSysNice);
    return limits;
}

}  // namespace ostrel::os::linux_priority
