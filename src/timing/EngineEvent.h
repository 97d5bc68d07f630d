// What the pulse engine reports, one value per pulse or port change, for the
// window (or the headless runner) to show and log.
#pragma once

#include <cstdint>

#include "os/PortHandle.h"
#include "os/UtcSample.h"

namespace ostrel::timing {

enum class EngineEventKind : std::uint8_t {
    EdgePulse,         // a place on the grid: the line's pulse (when a port is open), beep, tick
    PreTriggerPulse,   // 50 ms before it
    EdgeMissed,        // no clock reading fell inside the edge's window (PulseLoop::kEdgeWindow)
    PreTriggerMissed,  // no clock reading fell inside the 50 ms up to the edge's target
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
    // edge (x.000 at 1 PPS), 50 ms before it for the pre-trigger, the time of
    // the attempt for port events.
    os::UtcSample target;
    // The clock reading just before the pulse's leading call, whichever line
    // and direction it moves (or the one that fired the edge's sounds when no
    // pulse was sent).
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
    bool callOutlier = false;     // the leading call took far longer than the estimate
    // With compensation: the estimate this pulse was aimed by (or its trailing
    // call's, with a width) still stood on fewer calls than it needs, so its
    // aim was held back towards the late side.
    bool estimateLearning = false;
    int error = 0;  // 0, or the errno of the first failing call
    // EdgeMissed and PreTriggerMissed: how many places on the grid this event
    // stands for, from `target` on, one period apart: 1 for a wake-up too late,
    // more when the process or the machine stood still (stopped, paused,
    // suspended) or the clock stepped forward over them. With `error` set they
    // were not sent because the port was lost, and `error` is why.
    std::uint64_t places = 1;
    // The run was stopped (or the clock stepped back) before the width was
    // out: the line went back to rest early, and `widthNs` is no measured width.
    bool widthCut = false;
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
