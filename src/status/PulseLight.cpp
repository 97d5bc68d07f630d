// The judgement behind the state light, and the reasons its tooltip gives.
#include "status/PulseLight.h"

#include "status/StatusText.h"

namespace ostrel::status {
namespace {

std::string counted(int count, const std::string& singular, const std::string& plural, const std::string& rest) {
    return std::to_string(count) + ' ' + (count == 1 ? singular : plural) + rest;
}

std::string lateText() { return std::to_string(PulseMinute::kLatePulse.count()) + " ms"; }

}  // namespace

PulseLight stoppedLight() { return {LightColour::Off, "Stopped", {"Not running: Start sends the pulses."}}; }

std::string lightSummary(const PulseLight& light) {
    return light.reasons.empty() ? light.word : light.word + ": " + light.reasons.front();
}

PulseLight pulseLight(const PulseHealthSnapshot& health, const MinuteSummary& minute,
                      const std::optional<os::KernelClockState>& clock,
                      const std::optional<os::PriorityGrant>& priority,
                      const std::optional<std::string>& portNotDriven) {
    std::vector<std::string> serious;
    std::vector<std::string> warnings;
    if (portNotDriven)
        serious.push_back(*portNotDriven);
    if (health.portState == PulseHealthSnapshot::PortState::Lost)
        serious.push_back(portLines(health).front());
    else if (minute.portLosses > 0)
        warnings.emplace_back("port lost and back in the last minute");
    if (minute.failedCalls > 0)
        serious.push_back(counted(minute.failedCalls, timing::pulseLinesName(health.shape.lines) + std::string(" call"),
                                  timing::pulseLinesName(health.shape.lines) + std::string(" calls"),
                                  " failed in the last minute"));
    if (clock && clock->unsynchronized)
        warnings.emplace_back("clock not synchronized: pulses follow an unsynchronized clock");
    if (minute.missedPulses > 0)
        warnings.push_back(counted(minute.missedPulses, "pulse", "pulses", " missed in the last minute"));
    if (minute.latePulses > 0)
        warnings.push_back(counted(minute.latePulses, "pulse", "pulses",
                                   " more than " + lateText() + " from its second in the last minute"));
    if (priority && priority->kind != os::PriorityGrant::Kind::RealTime)
        warnings.emplace_back("no real-time priority: pulses less exact");

    PulseLight light;
    if (!serious.empty()) {
        light.colour = LightColour::Red;
        light.word = "Not pulsing";
    } else if (!warnings.empty()) {
        light.colour = LightColour::Amber;
        light.word = "Warning";
    } else {
        light.colour = LightColour::Green;
        light.word = "On time";
        light.reasons.emplace_back(minute.pulses > 0
                                       ? "every pulse of the last minute within " + lateText() + " of its second"
                                       : "running, nothing amiss");
    }
    light.reasons.insert(light.reasons.end(), serious.begin(), serious.end());
    light.reasons.insert(light.reasons.end(), warnings.begin(), warnings.end());
    return light;
}

}  // namespace ostrel::status
