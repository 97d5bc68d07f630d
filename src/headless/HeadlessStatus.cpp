// Words of the headless run's status lines, built from those of the window's status area.
#include "headless/HeadlessStatus.h"

#include "os/UtcText.h"
#include "run/PriorityGrantText.h"
#include "run/RunNoticeText.h"
#include "timing/StatusText.h"

namespace ostrel::headless {
namespace {

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : separator) + part;
    return text;
}

// The window's status lines are wrapped after commas for its narrow area; one line here.
std::string pulsesText(const timing::PulseHealthSnapshot& health) { return joined(timing::pulseLines(health), " "); }

std::string clockText(const os::KernelClockState& clock) { return joined(timing::clockLines(clock).inOrder(), "; "); }

std::string portText(const HeadlessSetup& setup, const std::string& devicePath) {
    const std::string& port = setup.chosen.port;
    if (port.empty())
        return run::noPortLine({});
    return devicePath == port ? "port " + devicePath : "port " + port + " (" + devicePath + ")";
}

// The options by the window's captions.
std::string optionsText(const HeadlessSetup& setup) {
    std::vector<std::string> chosen;
    const std::pair<bool, const char*> captions[] = {
        {setup.chosen.pps != 0, "1 PPS"},
        {setup.chosen.preTrigger != 0, "Pre-trig"},
        {setup.chosen.tick != 0, "Tick"},
        {setup.chosen.beep != 0, "Beep"}};
    for (const auto& [on, caption] : captions) {
        if (on)
            chosen.emplace_back(caption);
    }
    return chosen.empty() ? "no options" : joined(chosen, ", ");
}

}  // namespace

std::string statusTime(const os::UtcSample& sample) {
    // "2026-12-15T08:30:01.000000Z" cut to the second.
    return os::utcTimestampText(sample).substr(0, 19) + 'Z';
}

std::string startLine(const HeadlessSetup& setup, const std::string& devicePath, const os::PriorityGrant& priority,
                      const os::KernelClockState& clock, const std::string& soundProblem) {
    std::string line = "started: " + portText(setup, devicePath) + "; " + optionsText(setup);
    timing::PulseSchedule schedule = setup.chosen.schedule;
    schedule.holdUnsynchronized = setup.chosen.holdUnsynchronized != 0;
    if (const std::string words = timing::scheduleWords(schedule); !words.empty())
        line += "; " + words;
    if (schedule.holdUnsynchronized)
        line += "; held while the clock is not trusted (error bound above " +
                std::to_string(schedule.holdAboveError.count()) + " ms)";
    if (wantsSound(setup) && !soundProblem.empty())
        line += "; " + run::noSoundLine(soundProblem);
    return line + "; port-delay compensation " + (setup.chosen.compensate != 0 ? "on" : "off") + "; pulse log " +
           (setup.chosen.logPulses != 0 ? "on" : "off") + "; " + run::priorityGrantText(priority) + "; " + clockText(clock);
}

bool wantsSound(const HeadlessSetup& setup) { return setup.chosen.tick != 0 || setup.chosen.beep != 0; }

std::string summaryLine(const timing::PulseHealthSnapshot& health, const os::KernelClockState& clock,
                        std::uint64_t droppedEvents) {
    const std::vector<std::string> failures = timing::portLines(health);
    std::string text = pulsesText(health) + "; " + (failures.empty() ? "no failures" : joined(failures, "; ")) + "; " +
                       clockText(clock);
    if (droppedEvents > 0)
        text += "; " + std::to_string(droppedEvents) + " events dropped unread";
    return text;
}

std::optional<std::string> LightWatch::change(const timing::PulseLight& now) {
    if (now.colour == colour_)
        return std::nullopt;
    colour_ = now.colour;
    return "state " + timing::lightSummary(now);
}

std::vector<std::string> ClockWatch::changes(const os::KernelClockState& now) {
    std::vector<std::string> lines;
    const timing::ClockLines clock = timing::clockLines(now);
    if (now.unsynchronized != last_.unsynchronized)
        lines.push_back(clock.synchronization);
    if (now.leap != last_.leap)
        lines.push_back(clock.leapSecond.value_or("leap second: none pending"));
    last_ = now;
    return lines;
}

}  // namespace ostrel::headless
