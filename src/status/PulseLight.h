// The state light: one colour and one word for how the pulses go, and why.
// Pure: made from the pulse health, the last minute, the clock and the priority.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "os/KernelClockState.h"
#include "os/RealtimePriority.h"
#include "os/UtcSample.h"
#include "pulse/PulseSchedule.h"
#include "status/PulseHealth.h"
#include "status/PulseMinute.h"
#include "status/WireWords.h"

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

// A run as the light and the status grid judge it: its figures, and what it was
// asked (its schedule and hold, its loopback, an armed first pulse).
struct RunInputs {
    PulseHealthSnapshot health;  // the shape among them
    MinuteSummary minute;
    std::optional<os::KernelClockState> clock;
    std::optional<os::PriorityGrant> priority;
    pulse::PulseSchedule schedule{};          // its hold is judged against `clock`
    std::optional<EchoAccount> echo;          // a run with a loopback
    std::optional<os::UtcSample> firstPulse;  // an armed run's, while it waits for it
    os::UtcSample now{};
};

// pulseLight() of the figures, then, in this order: the loopback (status/EchoLight);
// a hold, amber ("Holding") unless red, said first, with no clock warning, since no
// pulse follows the clock while held; an armed run (armedLight).
PulseLight pulseLight(const RunInputs& run, const std::optional<std::string>& portNotDriven);

}  // namespace ostrel::status
