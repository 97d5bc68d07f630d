// Words of the headless run's status lines, made by the same formatters as the window's status grid.
#include "headless/HeadlessStatus.h"

#include "status/PriorityGrantText.h"
#include "status/RunNoticeText.h"
#include "status/StatusGrid.h"
#include "status/StatusText.h"
#include "status/StatusWords.h"
#include "text/UtcText.h"

namespace ostrel::headless {
namespace {

// Joins the clock's lines in the order the formatter gives them. The start line and the summaries
// both go through here, so the clock reads the same in each.
std::string clockText(const os::KernelClockState& clock, bool holdsUnsynchronized) {
    return status::joinedText(status::clockLines(clock, holdsUnsynchronized).inOrder(), "; ");
}

// The name as chosen and the device path are both given only where they differ: "ttyUSB0" with
// "/dev/ttyUSB0" gives "port ttyUSB0 (/dev/ttyUSB0)", while a port chosen by its full path is
// named once.
std::string portText(const HeadlessSetup& setup, const std::string& devicePath) {
    const std::string& port = setup.chosen.port;
    if (port.empty())
        return status::noPortLine({});
    return devicePath == port ? "port " + devicePath : "port " + port + " (" + devicePath + ")";
}

// The pulse option by the rate that leaves: the window's "1 PPS" is one a second.
std::string pulseRateText(std::chrono::milliseconds period) {
    using namespace std::chrono_literals;
    if (period == 1s)
        return "1 PPS";
    // Whole-number division: 100 ms gives 10 pulses a second, and 300 ms would be cut to 3. The
    // period must not be zero here.
    if (period < 1s)
        return std::to_string(1000 / period.count()) + " pulses a second";
    // Only the period is set, so that the words speak of the rate alone; startLine() hands the
    // full schedule to the same formatter for its own part.
    pulse::PulseSchedule every;
    every.period = period;
    return "1 pulse " + pulse::scheduleWords(every);
}

// The options by the window's captions.
std::string optionsText(const HeadlessSetup& setup) {
    std::vector<std::string> chosen;
    // Must outlive the table below, which keeps only the pointer from c_str(): calling
    // pulseRateText() inside the table would leave that pointer dangling.
    const std::string pulses = pulseRateText(setup.chosen.schedule.period);
    const std::pair<bool, const char*> captions[] = {{setup.chosen.pps != 0, pulses.c_str()},
                                                     {setup.chosen.preTrigger != 0, "Pre-trig"},
                                                     {setup.chosen.tick != 0, "Tick"},
                                                     {setup.chosen.beep != 0, "Beep"}};
    // The table's order is the order in the line: PPS and Tick on at a period of one second give
    // "1 PPS, Tick".
    for (const auto& [on, caption] : captions) {
        if (on)
            chosen.emplace_back(caption);
    }
    return chosen.empty() ? "no options" : status::joinedText(chosen, ", ");
}

// The pulses, the failures, the clock unless it is null, and the events dropped.
std::string summaryText(const status::PulseHealthSnapshot& health, const status::MinuteSummary& minute,
                        const os::KernelClockState* clock, std::uint64_t droppedEvents, bool holdsUnsynchronized) {
    const std::vector<std::string> failures = status::portLines(health);
    std::string text = status::pulsesLine(health, minute) + "; " +
                       (failures.empty() ? "no failures" : status::joinedText(failures, "; "));
    if (clock)
        text += "; " + clockText(*clock, holdsUnsynchronized);
    if (droppedEvents > 0)
        text += "; " + std::to_string(droppedEvents) + " events dropped unread";
    return text;
}

}  // namespace

// The first 19 characters run up to the seconds ("2026-12-15T08:30:01"). The fraction is cut, not
// rounded, so 01.999999 still reads 01; the closing Z goes with the cut and is put back.
std::string statusTime(const os::UtcSample& sample) {
    // "2026-12-15T08:30:01.000000Z" cut to the second.
    return text::utcTimestampText(sample).substr(0, 19) + 'Z';
}

// Each optional part brings its own "; ", so a part left out leaves no stray separator. The runner
// also sends the result after "READY=1\nSTATUS=", where a newline parts the fields: it has to stay
// one line.
std::string startLine(const HeadlessSetup& setup, const std::string& devicePath, const os::PriorityGrant& priority,
                      const os::KernelClockState& clock, const std::string& soundProblem) {
    std::string line = "started: " + portText(setup, devicePath) + "; " + optionsText(setup);
    if (const std::string shape = pulse::shapeText(setup.chosen.shape); !shape.empty())
        line += "; " + shape;
    // A copy, since the setup is const and the chosen hold is kept beside the schedule, not in it.
    // The hold is set before the words are asked for, so that the formatter sees the schedule with
    // it.
    pulse::PulseSchedule schedule = setup.chosen.schedule;
    schedule.holdUnsynchronized = setup.chosen.holdUnsynchronized != 0;
    if (const std::string words = pulse::scheduleWords(schedule); !words.empty())
        line += "; " + words;
    if (schedule.holdUnsynchronized)
        line += "; held while the clock is not trusted (error bound above " +
                std::to_string(schedule.holdAboveError.count()) + " ms)";
    if (setup.chosen.timeMessage.sentences != message::Sentences::None)
        line +=
            "; " + status::timeMessageLine({setup.chosen.timeMessage, setup.chosen.baud, setup.chosen.messageDelay});
    if (wantsSound(setup) && !soundProblem.empty())
        line += "; " + status::noSoundLine(soundProblem);
    return line + "; port-delay compensation " + (setup.chosen.compensate != 0 ? "on" : "off") + "; pulse log " +
           (setup.chosen.logPulses != 0 ? "on" : "off") + "; " + status::priorityGrantText(priority) + "; " +
           clockText(clock, schedule.holdUnsynchronized);
}

bool wantsSound(const HeadlessSetup& setup) { return setup.chosen.tick != 0 || setup.chosen.beep != 0; }

std::string summaryLine(const status::PulseHealthSnapshot& health, const status::MinuteSummary& minute,
                        const os::KernelClockState& clock, std::uint64_t droppedEvents, bool holdsUnsynchronized) {
    return summaryText(health, minute, &clock, droppedEvents, holdsUnsynchronized);
}

// Whether the light names the clock is found by searching its text for the synchronization words,
// so both formatters must keep the same wording. On a match the clock's part is left out whole,
// the leap second's words included.
std::string minuteLine(const status::PulseLight& light, const status::PulseHealthSnapshot& health,
                       const status::MinuteSummary& minute, const os::KernelClockState& clock,
                       std::uint64_t droppedEvents, bool holdsUnsynchronized) {
    const std::string lightText = status::lightSummary(light);
    // The light may name the clock already, in the same words: said once.
    const bool lightNamesClock =
        lightText.find(status::clockLines(clock, holdsUnsynchronized).synchronization) != std::string::npos;
    return lightText + "; " +
           summaryText(health, minute, lightNamesClock ? nullptr : &clock, droppedEvents, holdsUnsynchronized);
}

// An empty `shortfall` adds nothing, so a run stopped by a signal goes straight to its summary.
// The runner appends the wire figures and the sound's line after this text.
std::string stopLine(const std::string& why, const status::PulseHealthSnapshot& health,
                     const status::MinuteSummary& minute, const os::KernelClockState& clock,
                     std::uint64_t droppedEvents, bool holdsUnsynchronized, const std::string& shortfall) {
    std::string line = "stopped (" + why + "): " + (shortfall.empty() ? std::string() : shortfall + "; ") +
                       summaryLine(health, minute, clock, droppedEvents, holdsUnsynchronized);
    if (const std::string account = status::lostPortAccount(health); !account.empty())
        line += "; " + account;
    return line;
}

// Only the colour is compared: amber for a new reason, after amber, gives no line. The first
// comparison is with the light passed at construction, which the runner takes as it announces the
// start.
std::optional<std::string> LightWatch::change(const status::PulseLight& now) {
    if (now.colour == colour_)
        return std::nullopt;
    colour_ = now.colour;
    return "state " + status::lightSummary(now);
}

// Only the synchronized flag and the leap state are compared, so a drifting error bound gives no
// line. Both can change in one look and then give two lines, synchronization first.
std::vector<std::string> ClockWatch::changes(const os::KernelClockState& now) {
    std::vector<std::string> lines;
    const status::ClockLines clock = status::clockLines(now, holdsUnsynchronized_);
    if (now.unsynchronized != last_.unsynchronized)
        lines.push_back(clock.synchronization);
    if (now.leap != last_.leap)
        lines.push_back(clock.leapSecond.value_or("leap second: none pending"));
    // Replaced only after both comparisons; any earlier, and a change would be compared with
    // itself and go unsaid.
    last_ = now;
    return lines;
}

int journalPriority(status::LightColour colour) {
    // No default case, so that a compiler that checks enum switches can point out a colour added
    // later; until it is handled, it falls through to information.
    switch (colour) {
        case status::LightColour::Red:
            return kJournalError;
        case status::LightColour::Amber:
            return kJournalWarning;
        case status::LightColour::Off:
        case status::LightColour::Green:
        case status::LightColour::Blue:
            break;
    }
    return kJournalInfo;
}

// The prefix must be the line's very first characters, so the runner adds the time to `text`
// beforehand. The number is made a string first: '<' + 4 would be integer addition, giving 64.
std::string journalLine(int priority, const std::string& text) { return '<' + std::to_string(priority) + '>' + text; }

}  // namespace ostrel::headless
