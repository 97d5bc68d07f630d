// Words and numbers of the status area.
#include "status/StatusText.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <iterator>

#include "os/ErrorName.h"

namespace ostrel::status {
namespace {

constexpr std::int64_t kNanosecondsPerTenthMicrosecond = 100;
constexpr std::int64_t kMicrosecondsPerTenthMillisecond = 100;
constexpr std::int64_t kMicrosecondsPerMillisecond = 1'000;
// Below this the clock's error is shown with a tenth of a millisecond.
constexpr std::int64_t kWholeMillisecondsFromUs = 10'000;

const char* const kUnsynchronizedWarning = "clock not synchronized: pulses follow an unsynchronized clock";

// Characters, not bytes: "µ" and "±" take two bytes in UTF-8.
std::size_t displayWidth(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }));
}

// Joins `parts` with ", " after `head`, breaking after a comma where a line would
// grow past kStatusLineWidth.
std::vector<std::string> wrapAtCommas(const std::string& head, const std::vector<std::string>& parts) {
    std::vector<std::string> lines{head};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string& line = lines.back();
        const std::string joined = (i == 0 ? line : line + ", ") + parts[i];
        // Every part but the last is followed by a comma, on this line either way.
        const std::size_t comma = i + 1 < parts.size() ? 1 : 0;
        if (i == 0 || displayWidth(joined) + comma <= kStatusLineWidth) {
            line = joined;
        } else {
            line += ',';
            lines.push_back(parts[i]);
        }
    }
    return lines;
}

std::int64_t ceilDivide(std::int64_t value, std::int64_t divisor) { return (value + divisor - 1) / divisor; }

// An error bound, rounded up so that it never claims more than the kernel does.
std::string millisecondsBoundText(std::int64_t microseconds) {
    char buffer[32];
    if (microseconds < kWholeMillisecondsFromUs) {
        const std::int64_t tenths =
            ceilDivide(std::max<std::int64_t>(microseconds, 0), kMicrosecondsPerTenthMillisecond);
        std::snprintf(buffer, sizeof buffer, "%lld.%lld ms", static_cast<long long>(tenths / 10),
                      static_cast<long long>(tenths % 10));
    } else {
        std::snprintf(buffer, sizeof buffer, "%lld ms",
                      static_cast<long long>(ceilDivide(microseconds, kMicrosecondsPerMillisecond)));
    }
    return buffer;
}

std::string countText(std::uint64_t count, const std::string& singular, const std::string& plural) {
    return std::to_string(count) + ' ' + (count == 1 ? singular : plural);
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
            reason = os::errnoText(error);
            if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') {
                reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
            }
    }
    return reason + " (" + os::errnoName(error) + ")";
}

std::string microsecondsText(std::int64_t nanoseconds) {
    // Rounded half away from zero in whole tenths, so that no "-0.0" appears.
    const std::int64_t magnitude = nanoseconds < 0 ? -nanoseconds : nanoseconds;
    const std::int64_t tenths = (magnitude + kNanosecondsPerTenthMicrosecond / 2) / kNanosecondsPerTenthMicrosecond;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%lld.%lld µs", nanoseconds < 0 && tenths > 0 ? "-" : "",
                  static_cast<long long>(tenths / 10), static_cast<long long>(tenths % 10));
    return buffer;
}

std::string millisecondsText(std::int64_t nanoseconds) {
    constexpr std::int64_t kNanosecondsPerHundredthMillisecond = 10'000;
    const std::int64_t magnitude = nanoseconds < 0 ? -nanoseconds : nanoseconds;
    const std::int64_t hundredths =
        (magnitude + kNanosecondsPerHundredthMillisecond / 2) / kNanosecondsPerHundredthMillisecond;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%lld.%02lld ms", nanoseconds < 0 && hundredths > 0 ? "-" : "",
                  static_cast<long long>(hundredths / 100), static_cast<long long>(hundredths % 100));
    return buffer;
}

std::vector<std::string> pulseLines(const PulseHealthSnapshot& health) {
    std::vector<std::string> parts;
    parts.push_back(health.pulsesSent == 0 ? "none yet" : std::to_string(health.pulsesSent) + " sent");
    if (health.lastEdgeLatenessNs) {
        parts.push_back("last edge " + microsecondsText(*health.lastEdgeLatenessNs));
    }
    if (health.lastPreTriggerLatenessNs) {
        parts.push_back("pre " + microsecondsText(*health.lastPreTriggerLatenessNs));
    }
    if (health.lastWidthNs) {
        parts.push_back("width " + millisecondsText(*health.lastWidthNs));
    }
    if (health.worstRecentLatenessNs) {
        parts.push_back("worst 60 s " + microsecondsText(*health.worstRecentLatenessNs));
    }
    if (health.missedPulses > 0) {
        parts.push_back(std::to_string(health.missedPulses) + " missed");
    }
    if (health.heldPulses > 0) {
        parts.push_back(std::to_string(health.heldPulses) + " held");
    }
    return wrapAtCommas("Pulses: ", parts);
}

std::string pulseToolTip(const PulseHealthSnapshot& health) {
    const std::string call = timing::leadingCallName(health.shape);
    const std::string lines = timing::pulseLinesName(health.shape.lines);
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
    text += health.lastIoctlNs ? "\nLast pulse: " + lines + " calls took " + microsecondsText(*health.lastIoctlNs) + '.'
                               : std::string("\nNo pulse sent yet.");
    if (health.lastWidthNs)
        text += "\nWidth: from the completion of the pulse's first call to that of its second.";
    return text;
}

std::vector<std::string> portLines(const PulseHealthSnapshot& health) {
    std::vector<std::string> lines;
    using PortState = PulseHealthSnapshot::PortState;
    if (health.portState == PortState::Lost) {
        lines.push_back("port lost: " + errorReason(health.portLostError));
        if (health.failedReopens > 0) {
            lines.push_back(countText(health.failedReopens, "reopen attempt failed", "reopen attempts failed") + " (" +
                            os::errnoName(health.lastReopenError) + ")");
        }
    } else if (health.portState == PortState::Back) {
        lines.push_back("port back at " + timeOfDayText(health.portBackAt));
    }
    if (health.failedDtrCalls > 0) {
        const std::string line = timing::pulseLinesName(health.shape.lines);
        lines.push_back(countText(health.failedDtrCalls, "failed " + line + " call", "failed " + line + " calls") +
                        " (" + os::errnoName(health.lastFailedCallError) + ")");
    }
    return lines;
}

std::string lostPortAccount(const PulseHealthSnapshot& health) {
    if (health.portLosses == 0)
        return {};
    return "port lost " + countText(health.portLosses, "time", "times") +
           " (last: " + errorReason(health.portLostError) +
           "): " + countText(health.callsOnLostPort, "pulse call", "pulse calls") + " failed on the lost port, " +
           countText(health.allFailedReopens, "reopen attempt", "reopen attempts") + " failed";
}

std::vector<std::string> ClockLines::inOrder() const {
    std::vector<std::string> lines{synchronization};
    if (leapSecond)
        lines.push_back(*leapSecond);
    return lines;
}

ClockLines clockLines(const os::KernelClockState& clock) {
    ClockLines lines;
    if (clock.unsynchronized) {
        lines.synchronization = kUnsynchronizedWarning;
    } else {
        // The estimated error, where the kernel has one, is the tighter figure.
        const std::int64_t errorUs =
            clock.estErrorUs > 0 ? std::min(clock.maxErrorUs, clock.estErrorUs) : clock.maxErrorUs;
        lines.synchronization = "Clock: synchronized, ±" + millisecondsBoundText(errorUs);
    }
    using Leap = os::KernelClockState::Leap;
    if (clock.leap == Leap::InsertArmed || clock.leap == Leap::DeleteArmed) {
        lines.leapSecond = "leap second at midnight UTC";
    } else if (clock.leap == Leap::InProgress) {
        lines.leapSecond = "leap second now";
    }
    return lines;
}

std::string priorityLine(const os::PriorityGrant& priority) {
    return priority.kind == os::PriorityGrant::Kind::RealTime ? "real-time priority: granted"
                                                              : "real-time priority: refused, pulses less exact";
}

StatusText statusText(const PulseHealthSnapshot& health, const std::optional<os::KernelClockState>& clock,
                      const std::optional<os::PriorityGrant>& priority, std::vector<std::string> notices) {
    StatusText status;
    const auto append = [&status](std::vector<std::string> lines) {
        std::move(lines.begin(), lines.end(), std::back_inserter(status.lines));
    };
    append(pulseLines(health));
    append(std::move(notices));
    append(portLines(health));
    if (clock) {
        append(clockLines(*clock).inOrder());
    }
    if (priority) {
        status.lines.push_back(priorityLine(*priority));
    }
    status.pulsesToolTip = pulseToolTip(health);
    return status;
}

}  // namespace ostrel::status
