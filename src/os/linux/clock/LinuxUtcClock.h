// The UTC clock on Linux: CLOCK_REALTIME, and absolute sleeps on it that
// another thread cuts short with a signal.
#pragma once

#include <pthread.h>
#include <time.h>

#include <atomic>

#include "os/UtcClock.h"

namespace ostrel::os::linux_clock {

class LinuxUtcClock : public UtcClock {
public:
    // Installs, once per process, the do-nothing handler of the wake-up signal.
    LinuxUtcClock();

    UtcSample now() override {
        timespec reading;
        clock_gettime(CLOCK_REALTIME, &reading);
        return {reading.tv_sec, static_cast<std::int32_t>(reading.tv_nsec)};
    }

    // clock_nanosleep on CLOCK_REALTIME with TIMER_ABSTIME: a step of the clock
    // moves the wake-up with it. Ends early on the wake-up signal.
    void sleepUntil(UtcSample wake) override;

    // Sends the wake-up signal to the thread sleeping here, if any. Called only
    // from the thread that joins the sleeper, so the sleeper cannot be joined meanwhile.
    void interruptSleep() override;

    // The real-time signal used to cut a sleep short.
    static int wakeSignal();

private:
    std::atomic<bool> hasSleeper_{false};
    std::atomic<pthread_t> sleeper_{};
};

}  // namespace ostrel::os::linux_clock
