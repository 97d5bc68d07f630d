// Words and numbers of the status lines.
#include "status/StatusText.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "status/LatenessWords.h"
#include "status/StatusWords.h"
#include "text/DurationText.h"
#include "text/ErrorName.h"

namespace ostrel::status {
namespace {

constexpr std::int64_t kNanosecondsPerMicrosecond = 1'000;
// Below this the clock's error bound is shown with a tenth of a millisecond.
constexpr std::int64_t kWholeMillisecondsFromUs = 10'000;

// An error bound, rounded up so that it never claims more than the kernel does.
std::string errorBoundText(std::int64_t microseconds) {
    // A negative bound counts as 0. Bounds come in microseconds and the formatter takes
    // nanoseconds: 1,450 µs becomes 1,450,000 ns and shows as 1.5 ms, while 12,300 µs, past the
    // limit for a decimal, shows as 13 ms.
    const std::int64_t ns = std::max<std::int64_t>(microseconds, 0) * kNanosecondsPerMicrosecond;
    return text::millisecondsText(ns, microseconds < kWholeMillisecondsFromUs ? 1 : 0, text::Rounding::Up);
}

std::string timeOfDayText(const os::UtcSample& sample) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", sample.hour(), sample.minute(), sample.second());
    return buffer;
}

}  // namespace

std::string errorReason(int error) {
    std::string reason;
    switch (error) {
        case ENODEV:
            reason = "device removed";
            break;
        case ENXIO:
            reason = "device not present";
            break;
        case EIO:
            reason = "input/output error";
            break;
        default:
            reason = text::errnoText(error);
            // Only an ASCII capital is lowered, so that the reason reads on after a colon: "No
            // such file" becomes "no such file". The test for empty text comes first because it
            // guards reason[0].
            if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') {
                reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
            }
    }
    return reason + " (" + text::errnoName(error) + ")";
}

PulseWords pulseWords(const PulseHealthSnapshot& health, const MinuteSummary& minute) {
    // Carries a missing lateness through as a missing text, so that later code can tell "no
    // figure" from a lateness of 0.
    const auto lateness = [](const std::optional<std::int64_t>& ns) {
        return ns ? std::optional(latenessWords(*ns)) : std::nullopt;
    };
    // Filled by position, so this order must follow the fields of PulseWords. The worst figure
    // comes from the last minute, the other three from the health.
    return {lateness(health.lastEdgeLatenessNs), lateness(health.lastPreTriggerLatenessNs),
            health.lastWidthNs ? std::optional(text::millisecondsText(*health.lastWidthNs, 2)) : std::nullopt,
            lateness(minute.worstLatenessNs)};
}

std::vector<std::string> namedPulseWords(const PulseWords& words, const std::array<const char*, 4>& names) {
    // The order here is the contract for `names`: entry i of one belongs to entry i of the other.
    // Pointers avoid copying the strings.
    const std::optional<std::string>* const figures[] = {&words.lastEdge, &words.lastPreTrigger, &words.width,
                                                         &words.worst};
    std::vector<std::string> named;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A figure that is missing is skipped along with its name, so the result can be shorter
        // than `names` and its positions say nothing about which figure is which.
        if (*figures[i])
            named.push_back(names[i] + **figures[i]);
    }
    return named;
}

std::vector<std::string> pulseFigures(const PulseHealthSnapshot& health, const MinuteSummary& minute) {
    std::vector<std::string> parts;
    // Always the first part, so the list is never empty and pulsesLine() has something to say
    // before the first pulse.
    parts.push_back(health.pulsesSent == 0 ? "none yet" : std::to_string(health.pulsesSent) + " sent");
    const std::vector<std::string> named =
        namedPulseWords(pulseWords(health, minute), {"last edge ", "pre ", "width ", "worst 60 s "});
    parts.insert(parts.end(), named.begin(), named.end());
    if (const std::optional<std::string> aim = aimWords(health))
        parts.push_back(*aim);
    if (const std::optional<std::string> missed = missedWords(health))
        parts.push_back(*missed);
    // Held pulses are counted apart from missed ones and appear only here; the grid's Pulses row
    // is not built from this list.
    if (health.heldPulses > 0)
        parts.push_back(std::to_string(health.heldPulses) + " held");
    return parts;
}

std::optional<std::string> aimWords(const PulseHealthSnapshot& health) {
    if (!health.estimateLearning)
        return std::nullopt;
    return std::string("aim still learning the port's delay");
}

std::optional<std::string> missedWords(const PulseHealthSnapshot& health) {
    if (health.missedPulses == 0)
        return std::nullopt;
    std::string words = std::to_string(health.missedPulses) + " missed";
    // The number in brackets is a share of the total, not an addition: "14 missed (8 while the
    // port was lost)" leaves 6 missed for other reasons.
    if (health.missedWhilePortLost > 0)
        words += " (" + std::to_string(health.missedWhilePortLost) + " while the port was lost)";
    return words;
}

std::string pulsesLine(const PulseHealthSnapshot& health, const MinuteSummary& minute) {
    return "Pulses: " + joinedText(pulseFigures(health, minute), ", ");
}

std::string pulseToolTip(const PulseHealthSnapshot& health) {
    const std::string call = pulse::leadingCallName(health.shape);
    const std::string lines = pulse::pulseLinesName(health.shape.lines);
    // The explanation has to match what the lateness figures measure. With latenessIsCompletion
    // set they run to the end of the leading call, otherwise to its entry, and only the first case
    // mentions the early start.
    std::string text = health.latenessIsCompletion
                           ? "Lateness: how long after its target the " + call +
                                 " completed.\n"
                                 "The call is started early by the port's usual delay, so that it ends on time."
                           : "Lateness: how long after its target the " + call + " was entered.";
    text +=
        "\nThis is the engine's own measure, read from the system clock; worst 60 s is the\n"
        "pulse farthest from its target among those of the last minute.";
    text += "\nThe " + lines +
            " calls of a pulse also take time: on a USB adapter that is the adapter's\n"
            "delay, which the edge on the wire follows.";
    // An unset call time is taken to mean that no pulse has been sent; a time of 0 would still be
    // shown as a figure.
    text += health.lastIoctlNs
                ? "\nLast pulse: " + lines + " calls took " + text::microsecondsText(*health.lastIoctlNs) + '.'
                : std::string("\nNo pulse sent yet.");
    if (health.lastWidthNs)
        text += "\nWidth: from the completion of the pulse's first call to that of its second.";
    return text;
}

PortWords portWords(const PulseHealthSnapshot& health) {
    PortWords words;
    using PortState = PulseHealthSnapshot::PortState;
    // Reopen failures are told only while the port is lost, and drop out as soon as it is back. A
    // port that was never lost gets no state, which portRow() shows as "open" if there are no
    // failures either.
    if (health.portState == PortState::Lost) {
        words.state = "lost: " + errorReason(health.portLostError);
        if (health.failedReopens > 0) {
            words.failures.push_back(
                countText(health.failedReopens, "reopen attempt failed", "reopen attempts failed") + " (" +
                text::errnoName(health.lastReopenError) + ")");
        }
    } else if (health.portState == PortState::Back) {
        words.state = "back at " + timeOfDayText(health.portBackAt);
    }
    // Reported in every port state. The count covers the lines the pulse shape drives, so the
    // wording takes their name from the shape rather than from the counter's name.
    if (health.failedDtrCalls > 0) {
        const std::string line = pulse::pulseLinesName(health.shape.lines);
        words.failures.push_back(
            countText(health.failedDtrCalls, "failed " + line + " call", "failed " + line + " calls") + " (" +
            text::errnoName(health.lastFailedCallError) + ")");
    }
    return words;
}

std::vector<std::string> portLines(const PulseHealthSnapshot& health) {
    PortWords words = portWords(health);
    std::vector<std::string> lines;
    // Only the state needs the topic in front; the failures already say what failed.
    if (words.state)
        lines.push_back("port " + *words.state);
    lines.insert(lines.end(), words.failures.begin(), words.failures.end());
    return lines;
}

std::string lostPortAccount(const PulseHealthSnapshot& health) {
    // Uses the totals of the run, not the current state as portWords() does, so losses are still
    // told after the port has come back. Only the last loss has its reason given.
    if (health.portLosses == 0)
        return {};
    return "port lost " + countText(health.portLosses, "time", "times") +
           " (last: " + errorReason(health.portLostError) +
           "): " + countText(health.callsOnLostPort, "pulse call", "pulse calls") + " failed on the lost port, " +
           countText(health.allFailedReopens, "reopen attempt", "reopen attempts") + " failed";
}

std::string clockStateText(const os::KernelClockState& clock) {
    // An unsynchronized clock gets no figure, whatever its error fields hold.
    if (clock.unsynchronized)
        return kClockNotSynchronized;
    // The estimated error, where the kernel has one, is the tighter figure.
    const std::int64_t errorUs = clock.estErrorUs > 0 ? std::min(clock.maxErrorUs, clock.estErrorUs) : clock.maxErrorUs;
    // An estimate of 0 counts as absent, and a larger one than the maximum never widens the
    // figure. With a maximum of 1,500 µs, an estimate of 200 gives ±0.2 ms, while an estimate of 0
    // gives ±1.5 ms.
    return "synchronized, ±" + errorBoundText(errorUs);
}

std::vector<std::string> ClockLines::inOrder() const {
    std::vector<std::string> lines{synchronization};
    if (leapSecond)
        lines.push_back(*leapSecond);
    return lines;
}

ClockLines clockLines(const os::KernelClockState& clock, bool holdsUnsynchronized) {
    ClockLines lines;
    // `holdsUnsynchronized` matters only when the clock is unsynchronized; a synchronized clock
    // gets its error figure either way.
    lines.synchronization = !clock.unsynchronized ? "Clock: " + clockStateText(clock)
                            : holdsUnsynchronized ? kClockHolding
                                                  : kClockUnsynchronized;
    using Leap = os::KernelClockState::Leap;
    // An inserted and a deleted second are announced in the same words. For any other leap state
    // the line stays unset, and inOrder() returns the synchronization alone.
    if (clock.leap == Leap::InsertArmed || clock.leap == Leap::DeleteArmed) {
        lines.leapSecond = "leap second at midnight UTC";
    } else if (clock.leap == Leap::InProgress) {
        lines.leapSecond = "leap second now";
    }
    return lines;
}

}  // namespace ostrel::status
