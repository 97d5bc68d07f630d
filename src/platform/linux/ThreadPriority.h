// The scheduling priority of the calling thread on Linux.
#pragma once

#include "platform/RealtimePriority.h"

namespace ostrel::platform::linux_priority {

class CallingThreadPriority : public RealtimePriority {
public:
    // SCHED_FIFO at the highest priority the process may take (clamped to
    // RLIMIT_RTPRIO without CAP_SYS_NICE), falling back to the lowest nice
    // value allowed when real-time scheduling is refused.
    PriorityGrant raiseCallingThread() override;
};

}  // namespace ostrel::platform::linux_priority
