// What the pulse engine reports, one value per pulse or port change, for the
// window (or the headless runner) to show and log.
#pragma once

#include <cstdint>

#include "os/PortHandle.h"
#include "os/UtcSample.h"

namespace ostrel::timing {

enum class EngineEventKind : std::uint8_t {
    EdgePulse,         // a place on the grid (the turn of the second): DTR pulse (when a port is open), beep, tick
    PreTriggerPulse,   // 50 ms before it (x.950)
    EdgeMissed,        // no clock reading fell inside the edge window (x.000 to x.049)
    PreTriggerMissed,  // no clock reading fell inside x.950 to x.999
    EdgeHeld,          // the edge's pulse was held back: the kernel did not trust its clock
    PreTriggerHeld,    // the same for the pre-trigger's pulse
    PortLost,          // a line call failed with EIO, ENODEV or ENXIO; the port was closed
    PortReopenFailed,  // one attempt to open the lost port again, refused with `error`
    PortBack,          // the lost port opened again and DTR is asserted
    ScheduleDone,      // the run's count of edges has passed: nothing more leaves
};

struct EngineEvent {
    EngineEventKind kind = EngineEventKind::EdgePulse;
    // The instant aimed at: the place on the grid with the offset for the
    // edge (x.000), 50 ms before it for the pre-trigger (x.950), the time of
    // the attempt for port events.
    os::UtcSample target;
    // The clock reading just before the DTR-low call, the pulse's leading one
    // whichever line and direction it moves (or the one that fired
    // the edge's sounds when no DTR pulse was sent).
    os::UtcSample fired;
    bool lineSent = false;               // a pulse was issued on a port's line(s)
    std::int64_t trailingCallUtcNs = 0;  // when lineSent: UTC ns the call back to rest was entered
    std::int64_t entryLatenessNs = 0;    // the leading call was entered this long after the target
    std::int64_t leadingCallNs = 0;      // how long the leading call took
    // Both line calls: for an instant pulse from entering the first to the
    // return of the second; for a longer one the two calls' own times, without
    // the width between them.
    std::int64_t ioctlNs = 0;
    std::int64_t setWidthNs = 0;  // the width asked for, 0 for the instant pulse
    std::int64_t widthNs = 0;     // the width it had: the trailing call's completion minus the leading call's
    std::int64_t estimateNs = 0;  // how early the call was entered to make up for the port's delay
    bool callOutlier = false;     // the DTR-low call took far longer than the estimate
    int error = 0;                // 0, or the errno of the first failing call
    // PortBack: the port now open, which the engine owns as it did the one lost.
    os::PortHandle port = os::INVALID_HANDLE_VALUE;

    // Lateness of the leading call's completion after the target.
    std::int64_t completionLatenessNs() const { return entryLatenessNs + leadingCallNs; }
    // The one rule for which lateness counts, for the figures, the chart and the
    // log alike: the leading call's completion when the engine aims completions
    // at the target (`compensated`) and a line call was made, else its entry.
    bool latenessIsCompletion(bool compensated) const { return compensated && lineSent; }
    std::int64_t latenessNs(bool compensated) const {
        return latenessIsCompletion(compensated) ? completionLatenessNs() : entryLatenessNs;
    }
};

}  // namespace ostrel::timing
