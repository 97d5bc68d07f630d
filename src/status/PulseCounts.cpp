// Counts engine events into the monitoring figures.
#include "status/PulseCounts.h"

namespace ostrel::status {
namespace {

// Turns each engine event into counter increments and, for a pulse sent, into histogram
// observations in seconds. record() settles misses and holds inside its switch; pulses go on to
// the error check, and only those without an error reach the offset and width histograms.
// recordEcho() is a separate path for the loopback's answer and leaves the counts by result alone.
// Both split a signed offset into a side and a size, because a Histogram takes sizes only.
constexpr double kSecondsPerNanosecond = 1e-9;

}  // namespace

void Histogram::observe(double seconds) {
    // The buckets are cumulative, so a value raises each one whose bound it does not pass: 3 µs
    // skips the 1 µs and 2 µs buckets and adds one to the 13 from 5 µs up.
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (seconds <= kPulseBucketBoundsSeconds[i])
            ++counts[i];
    }
    ++count;
    sumSeconds += seconds;
}

void PulseCounts::record(const timing::EngineEvent& event) {
    PulseKind kind = PulseKind::Edge;
    switch (event.kind) {
        case timing::EngineEventKind::EdgePulse:
            break;
        case timing::EngineEventKind::PreTriggerPulse:
            kind = PulseKind::PreTrigger;
            break;
        case timing::EngineEventKind::EdgeMissed:
            // One event can stand for several missed places of the schedule, so the count grows by
            // `places`, not by one.
            counts_[static_cast<std::size_t>(PulseKind::Edge)][static_cast<std::size_t>(PulseResult::Missed)] +=
                event.places;
            return;
        case timing::EngineEventKind::PreTriggerMissed:
            counts_[static_cast<std::size_t>(PulseKind::PreTrigger)][static_cast<std::size_t>(PulseResult::Missed)] +=
                event.places;
            return;
        case timing::EngineEventKind::EdgeHeld:
            ++counts_[static_cast<std::size_t>(PulseKind::Edge)][static_cast<std::size_t>(PulseResult::Held)];
            return;
        case timing::EngineEventKind::PreTriggerHeld:
            ++counts_[static_cast<std::size_t>(PulseKind::PreTrigger)][static_cast<std::size_t>(PulseResult::Held)];
            return;
        case timing::EngineEventKind::PortLost:
        case timing::EngineEventKind::PortReopenFailed:
        case timing::EngineEventKind::PortBack:
        case timing::EngineEventKind::ScheduleDone:
            return;
    }
    if (!event.lineSent)
        return;  // the sounds only: no port, no pulse
    auto& ofKind = counts_[static_cast<std::size_t>(kind)];
    if (event.error != 0) {
        // An errno of a lost port counts here like any other.
        ++ofKind[static_cast<std::size_t>(PulseResult::Failed)];
        return;
    }
    ++ofKind[static_cast<std::size_t>(PulseResult::Sent)];
    const std::int64_t latenessNs = event.latenessNs(compensated_);
    // A pulse exactly on target (0) is Late, as PulseSide defines it.
    const PulseSide side = latenessNs < 0 ? PulseSide::Early : PulseSide::Late;
    // As a double before the sign is turned: INT64_MIN has no positive twin.
    const double offsetSeconds = static_cast<double>(latenessNs) * kSecondsPerNanosecond;
    offset_[static_cast<std::size_t>(kind)][static_cast<std::size_t>(side)].observe(offsetSeconds < 0 ? -offsetSeconds
                                                                                                      : offsetSeconds);
    if (event.setWidthNs > 0 && !event.widthCut) {
        // Set to 100000 ns and measured at 97000, the error is -3000, observed as 3e-6 s.
        const std::int64_t errorNs = event.widthNs - event.setWidthNs;
        widthError_.observe(static_cast<double>(errorNs < 0 ? -errorNs : errorNs) * kSecondsPerNanosecond);
    }
}

void PulseCounts::recordEcho(const timing::EngineEvent& event, std::optional<std::int64_t> echoNs) {
    const PulseKind kind =
        event.kind == timing::EngineEventKind::PreTriggerPulse ? PulseKind::PreTrigger : PulseKind::Edge;
    // Set before the echo is looked at, so a run whose pulses all went unseen still says it was
    // paired.
    echoesPaired_ = true;
    if (!echoNs) {
        ++noEcho_[static_cast<std::size_t>(kind)];
        return;
    }
    const PulseSide side = *echoNs < 0 ? PulseSide::Early : PulseSide::Late;
    const double seconds = static_cast<double>(*echoNs) * kSecondsPerNanosecond;
    echoOffset_[static_cast<std::size_t>(kind)][static_cast<std::size_t>(side)].observe(seconds < 0 ? -seconds
                                                                                                    : seconds);
}

}  // namespace ostrel::status
