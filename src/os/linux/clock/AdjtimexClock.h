// The kernel's view of the system clock's discipline, read with adjtimex().
#pragma once

#include <sys/timex.h>

#include "os/KernelClockState.h"

namespace ostrel::os::linux_clock {

// The kernel caps the maximum error at 16 s (NTP_PHASE_LIMIT-based) once no
// time daemon has updated it for a while: a value at or above it means nothing
// vouches for the clock.
constexpr long kMaxErrorCeilingUs = 16'000'000;

// Decodes one adjtimex() result and the timex it filled:
//   unsynchronized  STA_UNSYNC set, maxerror >= kMaxErrorCeilingUs, or the call failed (< 0)
//   leap            TIME_OOP -> InProgress; else STA_INS -> InsertArmed, STA_DEL -> DeleteArmed
//   time            tx.time, whose second field is nanoseconds with STA_NANO, else microseconds
KernelClockState clockStateFrom(int adjtimexResult, const struct timex& tx);

class AdjtimexClock : public KernelClock {
public:
    // One adjtimex() with modes 0: reads only, never sets the clock. When the call is
    // refused (a sandbox), the state is unsynchronized and the time is CLOCK_REALTIME's.
    KernelClockState read() override;
};

}  // namespace ostrel::os::linux_clock
