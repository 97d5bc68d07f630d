// One read-only adjtimex() call.
#include "platform/linux/AdjtimexClock.h"

#include <sys/timex.h>

namespace ostrel::platform::linux_clock {

// Passing a zeroed timex requests no change, so adjtimex() only reports; its return value and the
// status bits are then folded into one KernelClockState.
KernelClockState AdjtimexClock::read() {
    timex tx{};
    const int state = adjtimex(&tx);
    KernelClockState result;
    result.unsynchronized = state == TIME_ERROR || (tx.status & STA_UNSYNC) != 0;
    result.maxErrorUs = tx.maxerror;
    result.estErrorUs = tx.esterror;
    // Tested before the armed flags, since STA_INS can still be set during the inserted second.
    if (state == TIME_OOP)
        result.leap = KernelClockState::Leap::InProgress;
    else if (tx.status & STA_INS)
        result.leap = KernelClockState::Leap::InsertArmed;
    else if (tx.status & STA_DEL)
        result.leap = KernelClockState::Leap::DeleteArmed;
    return result;
}

}  // namespace ostrel::platform::linux_clock
