// The places on the time grid where a schedule's pulses leave, counted as
// slots: slot n is the n-th multiple of the period on the chosen scale, plus
// the offset, as an instant on the UTC system clock.
#pragma once

#include <cstdint>

#include "pulse/PulseSchedule.h"

namespace ostrel::pulse {

struct PulseGrid {
    std::int64_t periodNs = 1'000'000'000;
    std::int64_t offsetNs = 0;
    // How far the scale's clock is ahead of UTC: 0, or the TAI offset (minus 19 s for GPS).
    std::int64_t scaleAheadNs = 0;

    // `taiOffsetSeconds` is the kernel's TAI offset, read by the caller.
    static PulseGrid of(const PulseSchedule& schedule, std::int64_t taiOffsetSeconds);

    // The UTC instant, in ns since the epoch, of slot `slot`.
    std::int64_t targetNs(std::int64_t slot) const { return slot * periodNs - scaleAheadNs + offsetNs; }
    // The last slot whose target is at or before `utcNs`.
    std::int64_t slotAt(std::int64_t utcNs) const { return floorDivide(utcNs + scaleAheadNs - offsetNs, periodNs); }
    // The first slot whose target is at or after `utcNs`.
    std::int64_t slotAtOrAfter(std::int64_t utcNs) const { return slotAt(utcNs - 1) + 1; }
    // The first slot that an armed start at `startAtNs` lets leave. The start is
    // compared with the places before the offset: five from 12:00:00 1.5 ms
    // early begin at 11:59:59.9985.
    std::int64_t firstSlotFrom(std::int64_t startAtNs) const { return slotAt(startAtNs - 1 + offsetNs) + 1; }

private:
    static std::int64_t floorDivide(std::int64_t value, std::int64_t divisor) {
        const std::int64_t quotient = value / divisor;
        return value % divisor < 0 ? quotient - 1 : quotient;
    }
};

// How far `scale` is ahead of UTC with the kernel's TAI offset `taiOffsetSeconds`.
std::int64_t scaleAheadOfUtcSeconds(TimeScale scale, std::int64_t taiOffsetSeconds);

}  // namespace ostrel::pulse
