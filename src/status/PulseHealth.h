// Sums up the pulse engine's events into what the status area shows: pulses
// sent, how late they were, misses, failed calls and the port's state.
#pragma once

#include <cstdint>
#include <optional>

#include "os/UtcSample.h"
#include "pulse/PulseShape.h"
#include "timing/EngineEvent.h"

namespace ostrel::status {

struct PulseHealthSnapshot {
    enum class PortState { Ok, Lost, Back };

    std::uint64_t pulsesSent = 0;  // edge and pre-trigger pulses whose calls succeeded
    // The lateness of each pulse, in ns: of the leading call's completion when
    // `latenessIsCompletion`, else of its entry. Negative when early.
    bool latenessIsCompletion = true;
    std::optional<std::int64_t> lastEdgeLatenessNs;
    std::optional<std::int64_t> lastPreTriggerLatenessNs;
    // Both calls of the last pulse (leading and back): on a USB adapter, mostly the adapter's delay.
    std::optional<std::int64_t> lastIoctlNs;
    // The width the last pulse had, in ns, when a width was set (not for the
    // instant pulse, nor for one a stop cut short).
    std::optional<std::int64_t> lastWidthNs;
    // The last pulse was aimed by an estimate of the port's delay still being learnt.
    bool estimateLearning = false;

    std::uint64_t missedPulses = 0;         // places of the schedule that passed without their pulse...
    std::uint64_t missedWhilePortLost = 0;  // ...of them, those not sent because the port was lost
    std::uint64_t heldPulses = 0;           // pulses held back while the kernel did not trust its clock
    std::uint64_t failedDtrCalls = 0;       // pulses whose call failed without losing the port
    int lastFailedCallError = 0;            // the errno of the latest of those

    PortState portState = PortState::Ok;
    int portLostError = 0;            // why the port was last lost (EIO, ENODEV, ENXIO)
    std::uint64_t failedReopens = 0;  // attempts to reopen refused since it was last lost
    // This run's whole account of lost ports: pulse calls that failed because the
    // port was gone, and reopen attempts refused.
    std::uint64_t portLosses = 0;
    std::uint64_t callsOnLostPort = 0;
    std::uint64_t allFailedReopens = 0;
    int lastReopenError = 0;
    os::UtcSample portBackAt;  // when it opened again, while PortState::Back

    pulse::PulseShape shape;  // the run's pulse shape, which the texts name the line(s) by
};

// The run's totals; the last minute's figures are PulseMinute's, over the same events.
class PulseHealth {
public:
    // `compensated`: the engine aims the completion of the leading call at the
    // target, so that is the lateness reported; otherwise the call's entry.
    explicit PulseHealth(bool compensated = true) : compensated_(compensated) {}

    // Applies to the events recorded from now on.
    void setCompensated(bool compensated) { compensated_ = compensated; }
    // The shape of the pulses from now on, for the texts.
    void setShape(const pulse::PulseShape& shape) { totals_.shape = shape; }

    void record(const timing::EngineEvent& event);

    PulseHealthSnapshot snapshot() const;

private:
    void recordPulse(const timing::EngineEvent& event);

    bool compensated_;
    PulseHealthSnapshot totals_;
};

}  // namespace ostrel::status
