// The kernel's view of the system clock, read with adjtimex() without changing it.
#pragma once

#include "platform/KernelClockState.h"

namespace ostrel::platform::linux_clock {

class AdjtimexClock : public KernelClock {
public:
    KernelClockState read() override;
};

}  // namespace ostrel::platform::linux_clock
