// Reads the clock's synchronization state and leap-second flags from the kernel.
#include "os/linux/clock/AdjtimexClock.h"

#include <time.h>

#include <algorithm>

namespace ostrel::os::linux_clock {
namespace {

// Turns an adjtimex() result into a KernelClockState. The decoding depends on its arguments alone;
// read() makes the system call, hands over the result with the filled timex, and supplies the time
// itself when the call failed.
constexpr std::int64_t kNanosecondsPerMicrosecond = 1'000;
constexpr std::int64_t kLastNanosecond = 999'999'999;

// The return value is tested before the flags, because STA_INS can still be set while the inserted
// second runs, and InProgress must win then.
KernelClockState::Leap leapFrom(int adjtimexResult, int status) {
    if (adjtimexResult == TIME_OOP) {
        return KernelClockState::Leap::InProgress;
    }
    if ((status & STA_INS) != 0) {
        return KernelClockState::Leap::InsertArmed;
    }
    if ((status & STA_DEL) != 0) {
        return KernelClockState::Leap::DeleteArmed;
    }
    return KernelClockState::Leap::None;
}

}  // namespace

KernelClockState clockStateFrom(int adjtimexResult, const struct timex& tx) {
    KernelClockState state;
    if (adjtimexResult < 0) {
        return state;  // unsynchronized, no leap, no time: nothing was read
    }
    state.unsynchronized = (tx.status & STA_UNSYNC) != 0 || tx.maxerror >= kMaxErrorCeilingUs;
    state.maxErrorUs = tx.maxerror;
    state.estErrorUs = tx.esterror;
    state.leap = leapFrom(adjtimexResult, tx.status);
    state.taiOffsetSeconds = tx.tai;
    state.time.seconds = tx.time.tv_sec;
    // The field is named for microseconds but holds nanoseconds when STA_NANO is set.
    const std::int64_t fraction = (tx.status & STA_NANO) != 0
                                      ? static_cast<std::int64_t>(tx.time.tv_usec)
                                      : static_cast<std::int64_t>(tx.time.tv_usec) * kNanosecondsPerMicrosecond;
    // Keeps the fraction below one second. Without STA_NANO a tv_usec of 250'000 gives
    // 250'000'000, while 1'000'000 would give a full second and is cut to 999'999'999.
    state.time.nanoseconds = static_cast<std::int32_t>(std::clamp<std::int64_t>(fraction, 0, kLastNanosecond));
    return state;
}

KernelClockState AdjtimexClock::read() {
    struct timex tx {};
    tx.modes = 0;  // read only
    const int result = ::adjtimex(&tx);
    KernelClockState state = clockStateFrom(result, tx);
    // The decoded state holds no time here; only the time is filled in, so the clock still counts
    // as unsynchronized.
    if (result < 0) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        state.time.seconds = now.tv_sec;
        state.time.nanoseconds = static_cast<std::int32_t>(now.tv_nsec);
    }
    return state;
}

}  // namespace ostrel::os::linux_clock
