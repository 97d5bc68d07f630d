// Tries each way to raise the calling thread, best first.
#include "os/linux/scheduling/LinuxRealtimePriority.h"

#include <unistd.h>

#include <algorithm>

namespace ostrel::os::linux_priority {

LinuxRealtimePriority::LinuxRealtimePriority(std::unique_ptr<ThreadScheduling> scheduling, std::string busAddress)
    : scheduling_(std::move(scheduling)), busAddress_(std::move(busAddress)) {}

PriorityGrant LinuxRealtimePriority::raise(int below) {
    if (const int priority = scheduling_->takeRealTime(below); priority > 0)
        return {PriorityGrant::Kind::RealTime, priority, false};

    RealtimeKit kit(busAddress_, kRealtimeKitTimeout);
    if (const auto limits = kit.readLimits())
        if (const auto grant = askRealtimeKit(kit, *limits, below))
            return *grant;

    if (const auto nice = scheduling_->takeLowestNice())
        return {PriorityGrant::Kind::Nice, *nice, false};
    return {};
}

std::optional<PriorityGrant> LinuxRealtimePriority::askRealtimeKit(RealtimeKit& kit, const RealtimeKitLimits& limits,
                                                                   int below) {
    // The service acts on a kernel thread id, not on a pthread_t.
    const auto threadId = static_cast<std::uint64_t>(gettid());

    const int priority = std::min(scheduling_->highestRealTimePriority(), limits.maxRealtimePriority) - below;
    // The service refuses a process whose RLIMIT_RTTIME is above its maximum:
    // a runaway real-time thread then gets SIGXCPU instead of freezing the desktop.
    if (priority > 0 && scheduling_->capRealTimeCpu(limits.rtTimeMax)) {
        const RealtimeKitAnswer answer = kit.makeThreadRealtime(threadId, static_cast<std::uint32_t>(priority));
        if (answer == RealtimeKitAnswer::Granted)
            return PriorityGrant{PriorityGrant::Kind::RealTime, priority, true};
        if (answer == RealtimeKitAnswer::Silent)
            return std::nullopt;
    }

    if (limits.minNiceLevel < 0 &&
        kit.makeThreadHighPriority(threadId, limits.minNiceLevel) == RealtimeKitAnswer::Granted)
        return PriorityGrant{PriorityGrant::Kind::Nice, limits.minNiceLevel, true};
    return std::nullopt;
}

}  // namespace ostrel::os::linux_priority
