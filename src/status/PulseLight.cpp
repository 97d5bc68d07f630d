// The judgement behind the state light, and the reasons its tooltip gives.
#include "status/PulseLight.h"

#include <algorithm>

#include "status/EchoLight.h"
#include "status/RunNoticeText.h"
#include "status/StatusText.h"
#include "status/StatusWords.h"
#include "text/DurationText.h"

namespace ostrel::status {
namespace {

// Judges a run into one colour, one word and an ordered list of reasons. The pulseLight() over the
// bare figures sorts its findings into serious ones and warnings and picks red, amber or green
// from them. The one over RunInputs starts from that light and lets the loopback, a hold and an
// armed first pulse change it in turn. The light handed along is all these steps share, so their
// order decides which word and which first reason remain.
std::string counted(int count, const std::string& singular, const std::string& plural, const std::string& rest) {
    return countText(static_cast<std::uint64_t>(count), singular, plural) + rest;
}

// Made from the constant PulseMinute judges by, so the reasons name the limit that was applied.
std::string lateText() { return text::millisecondsText(std::chrono::nanoseconds(PulseMinute::kLatePulse).count(), 0); }

}  // namespace

PulseLight stoppedLight() { return {LightColour::Off, "Stopped", {"Not running: Start sends the pulses."}}; }

// Only the front reason is shown, so whatever is inserted there last is what the user reads on the
// status line.
std::string lightSummary(const PulseLight& light) {
    return light.reasons.empty() ? light.word : light.word + ": " + light.reasons.front();
}

PulseLight armedLight(PulseLight light, const std::string& firstPulse) {
    // Red keeps its colour, word and first reason; the armed note goes to the end, where
    // lightSummary() does not show it.
    if (light.colour == LightColour::Red) {
        light.reasons.push_back("armed: " + firstPulse);
        return light;
    }
    // Nothing of the last minute has left yet: "nothing amiss" would be said of no pulse.
    if (light.colour == LightColour::Green)
        light.reasons.clear();
    light.colour = LightColour::Blue;
    light.word = "Armed";
    // Warnings stay in the list behind the first pulse, so an amber light turned blue still tells
    // why it was amber.
    light.reasons.insert(light.reasons.begin(), firstPulse);
    return light;
}

PulseLight pulseLight(const PulseHealthSnapshot& health, const MinuteSummary& minute,
                      const std::optional<os::KernelClockState>& clock,
                      const std::optional<os::PriorityGrant>& priority,
                      const std::optional<std::string>& portNotDriven) {
    // Two lists, because the checks below run by topic, not by weight: a late warning must not end
    // up before a serious finding, and whether each list is empty picks the colour.
    std::vector<std::string> serious;
    std::vector<std::string> warnings;
    if (portNotDriven)
        serious.push_back(*portNotDriven);
    if (health.portState == PulseHealthSnapshot::PortState::Lost)
        serious.push_back(portLines(health).front());
    else if (minute.portLosses > 0)
        warnings.emplace_back("port lost and back in the last minute");
    if (minute.failedCalls > 0)
        serious.push_back(counted(minute.failedCalls, pulse::pulseLinesName(health.shape.lines) + std::string(" call"),
                                  pulse::pulseLinesName(health.shape.lines) + std::string(" calls"),
                                  " failed in the last minute"));
    if (clock && clock->unsynchronized)
        warnings.emplace_back(kClockUnsynchronized);
    if (minute.missedPulses > 0)
        warnings.push_back(counted(minute.missedPulses, "pulse", "pulses", " missed in the last minute"));
    if (minute.latePulses > 0)
        warnings.push_back(counted(minute.latePulses, "pulse", "pulses",
                                   " more than " + lateText() + " from its second in the last minute"));
    if (priority && priority->kind != os::PriorityGrant::Kind::RealTime)
        warnings.push_back(std::string(kPriorityTopic) + kPriorityRefused);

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
        // With no pulse in the minute the stronger sentence would claim something of pulses that
        // do not exist.
        light.reasons.emplace_back(minute.pulses > 0
                                       ? "every pulse of the last minute within " + lateText() + " of its second"
                                       : "running, nothing amiss");
    }
    // Serious reasons go in first, so a red light's summary names what stopped the pulses and not
    // a warning.
    light.reasons.insert(light.reasons.end(), serious.begin(), serious.end());
    light.reasons.insert(light.reasons.end(), warnings.begin(), warnings.end());
    return light;
}

PulseLight pulseLight(const RunInputs& run, const std::optional<std::string>& portNotDriven) {
    PulseLight light = pulseLight(run.health, run.minute, run.clock, run.priority, portNotDriven);
    if (run.echo && run.echo->on)
        judgeEcho(light, {run.echo->problem.has_value(), run.echo->noEchoInARow, run.echo->lastNoEchoSeconds},
                  run.now.seconds, echoWords(*run.echo));
    // A hold is judged against the clock's state, so while that is unknown there is none.
    const std::optional<std::string> hold =
        run.clock ? pulse::holdReason(run.schedule, *run.clock) : std::optional<std::string>();
    if (hold && light.colour != LightColour::Red) {
        light.colour = LightColour::Amber;
        light.word = "Holding";
        // Works by exact text, so the warning pushed by the other pulseLight() has to stay this
        // same constant.
        std::erase(light.reasons, std::string(kClockUnsynchronized));
        light.reasons.insert(light.reasons.begin(), *hold + ": no pulse leaves until the clock is trusted");
    }
    // Comes last so that the first pulse stands ahead of a hold's reason. At the target instant
    // itself the run no longer counts as armed.
    if (run.firstPulse && run.now.totalNanoseconds() < run.firstPulse->totalNanoseconds())
        light = armedLight(light, firstPulseWords(*run.firstPulse, run.now));
    return light;
}

}  // namespace ostrel::status
