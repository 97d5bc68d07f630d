// The status area's lines, made from the pulse health, the kernel's clock
// state and the priority the engine obtained. Pure: no clock, no widget.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "os/KernelClockState.h"
#include "os/RealtimePriority.h"
#include "status/PulseHealth.h"

namespace ostrel::status {

// Characters per line the status area is laid out for; only the pulses lines
// are wrapped to it, the fixed warnings are kept whole.
constexpr std::size_t kStatusLineWidth = 40;

struct StatusText {
    std::vector<std::string> lines;  // pulses, port, clock, leap second, priority
    std::string pulsesToolTip;       // what the lateness figures measure
};

// The whole status area. A missing clock state or priority leaves its line out;
// `notices` (what the run goes without: no port, no sound) follow the pulses lines.
StatusText statusText(const PulseHealthSnapshot& health, const std::optional<os::KernelClockState>& clock,
                      const std::optional<os::PriorityGrant>& priority, std::vector<std::string> notices = {});

// "Pulses: none yet", or "Pulses: 123 sent, last edge 2.3 µs," / "pre 1.9 µs, worst 60 s 14.2 µs",
// with ", width 100.01 ms" after a pulse of a set width and ", N missed" when
// pulses were missed; wrapped at commas to kStatusLineWidth.
std::vector<std::string> pulseLines(const PulseHealthSnapshot& health);

// Explains the lateness figures and shows the DTR calls' time of the last pulse.
std::string pulseToolTip(const PulseHealthSnapshot& health);

// "port lost: device removed (ENODEV)" (and the failed reopen attempts) while
// lost, "port back at HH:MM:SS" (UTC) after it returned, "N failed DTR calls (E...)".
std::vector<std::string> portLines(const PulseHealthSnapshot& health);

// The whole run's account of lost ports, for the line that ends it: "port lost
// 1 time (last: device removed (ENODEV)): 1 pulse call failed on the lost port,
// 3 reopen attempts failed"; "" when the port was never lost.
std::string lostPortAccount(const PulseHealthSnapshot& health);

// The clock's part of the status, each line by name.
struct ClockLines {
    std::string synchronization;            // "Clock: synchronized, ±N ms" or the unsynchronized warning
    std::optional<std::string> leapSecond;  // while a leap second is armed or in progress

    // As the status shows them: synchronization, then the leap second.
    std::vector<std::string> inOrder() const;
};
ClockLines clockLines(const os::KernelClockState& clock);

std::string priorityLine(const os::PriorityGrant& priority);

// A width in ms with two decimals, rounded: 100'012'345 ns -> "100.01 ms".
std::string millisecondsText(std::int64_t nanoseconds);

// "device removed (ENODEV)": a short form for the usual ways a serial port goes away,
// the C library's text, in lower case, for the rest.
std::string errorReason(int error);

// Lateness in µs with one decimal, rounded: 2345 ns -> "2.3 µs", -40 ns -> "0.0 µs".
std::string microsecondsText(std::int64_t nanoseconds);

}  // namespace ostrel::status
