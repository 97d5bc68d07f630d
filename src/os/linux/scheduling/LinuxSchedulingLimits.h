// RLIMIT_RTPRIO and CAP_SYS_NICE of this process.
#pragma once

#include "os/SchedulingLimits.h"

namespace ostrel::os::linux_priority {

class LinuxSchedulingLimits final : public SchedulingLimitReader {
public:
    // getrlimit(RLIMIT_RTPRIO) and the CapEff line of /proc/self/status.
    SchedulingLimits read() override;
};

}  // namespace ostrel::os::linux_priority
