// How late timed sleeps of the calling thread wake up on this machine.
#pragma once

#include <chrono>
#include <vector>

namespace ostrel::os {

class WakeLatencyProbe {
public:
    virtual ~WakeLatencyProbe() = default;
    // Sleeps to absolute times `period` apart for `total`, on the calling thread at
    // whatever priority it has. @return how late each wake-up came, in order.
    virtual std::vector<std::chrono::nanoseconds> measure(std::chrono::nanoseconds period,
                                                          std::chrono::nanoseconds total) = 0;
};

}  // namespace ostrel::os
