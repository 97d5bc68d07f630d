// The state light: one colour and one word for how the pulses go, and why.
// Pure: made from the pulse health, the last minute, the clock and the priority.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "os/KernelClockState.h"
#include "os/RealtimePriority.h"
#include "status/PulseHealth.h"
#include "status/PulseMinute.h"

namespace ostrel::status {

enum class LightColour {
    Off,    // not running
    Green,  // pulsing on time
    Amber,  // pulsing, with a warning
    Red,    // not pulsing as asked
    Blue,   // armed: running, waiting for its first pulse
};

struct PulseLight {
    LightColour colour = LightColour::Off;
    std::string word;                  // the state in words: "Stopped", "On time", "Warning", "Not pulsing"
    std::vector<std::string> reasons;  // why, most serious first; never empty

    bool operator==(const PulseLight&) const = default;
};

// Not running: "Stopped".
PulseLight stoppedLight();

// The word and the first reason: "Warning: clock not synchronized: pulses follow
// an unsynchronized clock". The window's status line and the headless output.
std::string lightSummary(const PulseLight& light);

// Red while the port is lost, a call on the line(s) failed in the last minute, or the port the
// user named drives nothing (`portNotDriven` says why: "Port not opened: …"); amber for an
// unsynchronized clock, a pulse late (PulseMinute::kLatePulse) or missed in the last
// minute, a port lost and back within it, or a priority below real time; else green.
// A clock state or priority not known yet counts as no warning.
// `light` of a run that waits for its first pulse (`firstPulse`: "first pulse at
// 18:13:00 UTC, in 46 s"): blue, "Armed", said first, unless it is red, which
// goes on saying why first.
PulseLight armedLight(PulseLight light, const std::string& firstPulse);

PulseLight pulseLight(const PulseHealthSnapshot& health, const MinuteSummary& minute,
                      const std::optional<os::KernelClockState>& clock,
                      const std::optional<os::PriorityGrant>& priority,
                      const std::optional<std::string>& portNotDriven = std::nullopt);

}  // namespace ostrel::status
