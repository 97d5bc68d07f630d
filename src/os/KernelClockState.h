// What the kernel says of the system clock's discipline (adjtimex, read only).
#pragma once

#include <cstdint>

#include "os/UtcSample.h"

namespace ostrel::os {

struct KernelClockState {
    enum class Leap { None, InsertArmed, DeleteArmed, InProgress };
    bool unsynchronized = true;         // STA_UNSYNC, or the maximum error at its ceiling
    std::int64_t maxErrorUs = 0;        // the kernel's maximum error estimate
    std::int64_t estErrorUs = 0;        // the kernel's estimated error
    Leap leap = Leap::None;             // STA_INS / STA_DEL armed, or TIME_OOP now
    std::int64_t taiOffsetSeconds = 0;  // TAI minus UTC as the kernel holds it; 0 when never set
    UtcSample time;                     // the time read in the same call

    // Not to be trusted for a pulse that must not be wrong by more than `boundUs`.
    bool untrustedAbove(std::int64_t boundUs) const { return unsynchronized || maxErrorUs > boundUs; }
};

class KernelClock {
public:
    virtual ~KernelClock() = default;
    // One adjtimex() that changes nothing.
    virtual KernelClockState read() = 0;
};

}  // namespace ostrel::os
