// The UTC system clock as the pulse engine sees it: a reading, and a sleep to
// an absolute time on that clock that another thread can cut short.
#pragma once

#include "os/UtcSample.h"

namespace ostrel::os {

class UtcClock {
public:
    virtual ~UtcClock() = default;

    // One reading of the UTC system clock at full resolution.
    virtual UtcSample now() = 0;

    // Sleeps until the clock reads `wake`. A step of the clock moves the
    // wake-up with it. Returns early, at once, when interruptSleep() is called
    // while it sleeps; a call made just before the sleep began may be missed,
    // so a caller that must stop it repeats the call until the sleeper is gone.
    virtual void sleepUntil(UtcSample wake) = 0;

    // From any other thread: ends a sleepUntil() in progress.
    virtual void interruptSleep() = 0;
};

}  // namespace ostrel::os
