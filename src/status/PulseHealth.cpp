// Accumulates engine events; the caller supplies the time, so nothing here reads a clock.
#include "status/PulseHealth.h"

#include <algorithm>
#include <cerrno>

#include "os/SerialLine.h"

namespace ostrel::status {
namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

std::int64_t nanosecondsSinceEpoch(const os::UtcSample& sample) {
    return sample.seconds * kNanosecondsPerSecond + sample.nanoseconds;
}

// True when `target` lies in (now - 60 s, now].
bool isRecent(const os::UtcSample& target, const os::UtcSample& now) {
    const std::int64_t age = nanosecondsSinceEpoch(now) - nanosecondsSinceEpoch(target);
    return age >= 0 && age < PulseHealth::kRecentWindowSeconds * kNanosecondsPerSecond;
}

std::int64_t magnitude(std::int64_t value) { return value < 0 ? -value : value; }

}  // namespace

void PulseHealth::record(const timing::EngineEvent& event) {
    switch (event.kind) {
        case timing::EngineEventKind::EdgePulse:
        case timing::EngineEventKind::PreTriggerPulse:
            recordPulse(event);
            break;
        case timing::EngineEventKind::EdgeMissed:
        case timing::EngineEventKind::PreTriggerMissed:
            ++totals_.missedPulses;
            break;
        case timing::EngineEventKind::EdgeHeld:
        case timing::EngineEventKind::PreTriggerHeld:
            ++totals_.heldPulses;
            break;
        case timing::EngineEventKind::PortLost:
            totals_.portState = PulseHealthSnapshot::PortState::Lost;
            ++totals_.portLosses;
            totals_.portLostError = event.error;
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
            ++totals_.callsOnLostPort;
        }
        return;
    }
    const std::int64_t lateness = event.latenessNs(compensated_);
    ++totals_.pulsesSent;
    (event.kind == timing::EngineEventKind::EdgePulse ? totals_.lastEdgeLatenessNs : totals_.lastPreTriggerLatenessNs) =
        lateness;
    totals_.latenessIsCompletion = compensated_;
    totals_.lastIoctlNs = event.ioctlNs;
    totals_.lastWidthNs = event.setWidthNs > 0 ? std::optional(event.widthNs) : std::nullopt;
    // Keeps the window bounded even when no snapshot is taken; after a step of the
    // clock backwards, pulses aimed "later" than this one are no longer recent either.
    std::erase_if(recent_, [&](const RecentPulse& pulse) { return !isRecent(pulse.target, event.target); });
    recent_.push_back({event.target, lateness});
}

PulseHealthSnapshot PulseHealth::snapshot(const os::UtcSample& now) const {
    PulseHealthSnapshot result = totals_;
    if (result.pulsesSent == 0) {
        result.latenessIsCompletion = compensated_;
    }
    for (const RecentPulse& pulse : recent_) {
        if (isRecent(pulse.target, now) &&
            (!result.worstRecentLatenessNs || magnitude(pulse.latenessNs) > magnitude(*result.worstRecentLatenessNs))) {
            result.worstRecentLatenessNs = pulse.latenessNs;
        }
    }
    return result;
}

}  // namespace ostrel::status
