// Accumulates engine events into the run's totals; nothing here reads a clock.
#include "status/PulseHealth.h"

#include <cerrno>

#include "os/SerialLine.h"

namespace ostrel::status {

// Adds each engine event to one running snapshot: pulses go through recordPulse(), while misses,
// holds and the port's state are updated directly. A loss, the refused reopens after it and the
// port's return arrive as separate events, and the port fields carry the state between them, so
// events must be recorded in the order they happened. snapshot() hands out a copy, which later
// events do not change.
void PulseHealth::record(const timing::EngineEvent& event) {
    switch (event.kind) {
        case timing::EngineEventKind::EdgePulse:
        case timing::EngineEventKind::PreTriggerPulse:
            recordPulse(event);
            break;
        case timing::EngineEventKind::EdgeMissed:
        case timing::EngineEventKind::PreTriggerMissed:
            totals_.missedPulses += event.places;
            if (event.error != 0)
                totals_.missedWhilePortLost += event.places;
            break;
        case timing::EngineEventKind::EdgeHeld:
        case timing::EngineEventKind::PreTriggerHeld:
            ++totals_.heldPulses;
            break;
        case timing::EngineEventKind::PortLost:
            totals_.portState = PulseHealthSnapshot::PortState::Lost;
            ++totals_.portLosses;
            totals_.portLostError = event.error;
            // Refused reopens are counted afresh for each loss; allFailedReopens is left alone and
            // keeps the run's total.
            totals_.failedReopens = 0;
            totals_.lastReopenError = 0;
            break;
        case timing::EngineEventKind::PortReopenFailed:
            ++totals_.failedReopens;
            ++totals_.allFailedReopens;
            totals_.lastReopenError = event.error;
            break;
        case timing::EngineEventKind::PortBack:
            totals_.portState = PulseHealthSnapshot::PortState::Back;
            totals_.portBackAt = event.target;
            break;
        case timing::EngineEventKind::ScheduleDone:
            break;
    }
}

void PulseHealth::recordPulse(const timing::EngineEvent& event) {
    if (!event.lineSent) {
        return;  // sounds only: no port, nothing sent
    }
    if (event.error != 0) {
        // A lost port is reported by its own PortLost event; only other failures count here.
        if (!os::isPortGoneError(event.error)) {
            ++totals_.failedDtrCalls;
            totals_.lastFailedCallError = event.error;
        } else {
            // Kept apart so that failedDtrCalls and its errno speak only of calls that failed with
            // the port still there.
            ++totals_.callsOnLostPort;
        }
        return;
    }
    const std::int64_t lateness = event.latenessNs(compensated_);
    ++totals_.pulsesSent;
    (event.kind == timing::EngineEventKind::EdgePulse ? totals_.lastEdgeLatenessNs : totals_.lastPreTriggerLatenessNs) =
        lateness;
    // Stored beside the figure it describes: if setCompensated() is called later, the snapshot
    // still says what the last pulse's lateness was measured to.
    totals_.latenessIsCompletion = compensated_;
    totals_.lastIoctlNs = event.ioctlNs;
    // A pulse cut short by a stop keeps the width of the pulse before it.
    if (!event.widthCut)
        totals_.lastWidthNs = event.setWidthNs > 0 ? std::optional(event.widthNs) : std::nullopt;
    totals_.estimateLearning = event.estimateLearning;
}

PulseHealthSnapshot PulseHealth::snapshot() const {
    PulseHealthSnapshot result = totals_;
    // With no pulse sent there is no stored basis yet, so the present setting is given.
    if (result.pulsesSent == 0) {
        result.latenessIsCompletion = compensated_;
    }
    return result;
}

}  // namespace ostrel::status
