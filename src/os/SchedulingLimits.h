// What the process may take of the scheduler by itself, without asking anyone.
#pragma once

#include <optional>

namespace ostrel::os {

struct SchedulingLimits {
    std::optional<int> realTimePriorityLimit;  // RLIMIT_RTPRIO; nullopt for unlimited
    bool capSysNice = false;                   // CAP_SYS_NICE in the effective set (root has it)
};

class SchedulingLimitReader {
public:
    virtual ~SchedulingLimitReader() = default;
    virtual SchedulingLimits read() = 0;
};

}  // namespace ostrel::os
