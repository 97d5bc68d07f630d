// Absolute sleeps on the real-time clock, interruptible by a signal.
#include "os/linux/clock/LinuxUtcClock.h"

#include <signal.h>

#include <mutex>

namespace ostrel::os::linux_clock {
namespace {

// Its only work is to make clock_nanosleep return EINTR.
void onWakeSignal(int) {}

}  // namespace

int LinuxUtcClock::wakeSignal() { return SIGRTMIN + 2; }

LinuxUtcClock::LinuxUtcClock() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_handler = onWakeSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no SA_RESTART: the sleep must end
        sigaction(wakeSignal(), &action, nullptr);
    });
}

void LinuxUtcClock::sleepUntil(UtcSample wake) {
    sleeper_.store(pthread_self(), std::memory_order_relaxed);
    hasSleeper_.store(true, std::memory_order_release);
    const timespec until{static_cast<time_t>(wake.seconds), wake.nanoseconds};
    // EINTR (the wake-up signal) ends the sleep; the caller plans again either way.
    clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &until, nullptr);
    // A thread that no longer sleeps here may end and be joined: never signal it then.
    hasSleeper_.store(false, std::memory_order_release);
}

void LinuxUtcClock::interruptSleep() {
    if (hasSleeper_.load(std::memory_order_acquire))
        pthread_kill(sleeper_.load(std::memory_order_relaxed), wakeSignal());
}

}  // namespace ostrel::os::linux_clock
