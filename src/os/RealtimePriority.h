// Raising the calling thread to the best scheduling the system grants it.
#pragma once

#include <string>

namespace ostrel::os {

// What a request for real-time priority obtained.
struct PriorityGrant {
    enum class Kind { RealTime, Nice, None };
    Kind kind = Kind::None;
    int value = 0;                // the SCHED_FIFO priority, or the nice value
    bool viaRealtimeKit = false;  // granted by the desktop's RealtimeKit service
};

class RealtimePriority {
public:
    virtual ~RealtimePriority() = default;
    // Raises the calling thread: SCHED_FIFO at the highest priority allowed,
    // else the lowest nice value allowed. Never fails loudly.
    virtual PriorityGrant raiseCallingThread() = 0;
    // As raiseCallingThread(), by the same route, but at one SCHED_FIFO
    // priority below what that takes: for a thread that must keep time too,
    // yet never preempt the one raised by raiseCallingThread().
    virtual PriorityGrant raiseCallingThreadOneBelow() = 0;
};

}  // namespace ostrel::os
