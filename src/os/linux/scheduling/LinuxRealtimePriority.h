// Real-time priority for the calling thread on Linux: by itself when the
// process may, else through the desktop's RealtimeKit service.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "os/RealtimePriority.h"
#include "os/linux/scheduling/RealtimeKit.h"
#include "os/linux/scheduling/ThreadScheduling.h"

namespace ostrel::os::linux_priority {

// Long enough for a service that is up; short enough that a missing or hung
// one holds the calling thread back only briefly.
inline constexpr std::chrono::milliseconds kRealtimeKitTimeout{500};

class LinuxRealtimePriority final : public RealtimePriority {
public:
    // `busAddress`: the D-Bus address RealtimeKit is asked on; empty for the system bus.
    explicit LinuxRealtimePriority(
        std::unique_ptr<ThreadScheduling> scheduling = std::make_unique<LinuxThreadScheduling>(),
        std::string busAddress = {});

    // In order, the first that is granted:
    //  1. SCHED_FIFO at the highest priority the process may take;
    //  2. RealtimeKit's MakeThreadRealtime at the highest priority it grants,
    //     after RLIMIT_RTTIME is lowered to its RTTimeUSecMax as it demands;
    //  3. RealtimeKit's MakeThreadHighPriority at its MinNiceLevel;
    //  4. the lowest nice value RLIMIT_NICE allows;
    // else nothing. Each call to the service waits kRealtimeKitTimeout at most,
    // and a service that does not answer once is not asked again.
    PriorityGrant raiseCallingThread() override { return raise(0); }
    // The same steps, each SCHED_FIFO priority one lower.
    PriorityGrant raiseCallingThreadOneBelow() override { return raise(1); }

private:
    // The steps above, with every SCHED_FIFO priority lowered by `below`.
    PriorityGrant raise(int below);
    std::optional<PriorityGrant> askRealtimeKit(RealtimeKit& kit, const RealtimeKitLimits& limits, int below);

    std::unique_ptr<ThreadScheduling> scheduling_;
    std::string busAddress_;
};

}  // namespace ostrel::os::linux_priority
