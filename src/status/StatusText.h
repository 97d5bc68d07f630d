// The status lines, made from the pulse health, the last minute, the kernel's
// clock state and the port: each figure worded once, for the headless output
// and, piece by piece, the window's status grid. Pure: no clock, no widget.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "os/KernelClockState.h"
#include "status/PulseHealth.h"
#include "status/PulseMinute.h"

namespace ostrel::status {

// Each figure of the pulses in words, where there is one: the lateness as
// latenessWords() says it, the width in ms with two decimals.
struct PulseWords {
    std::optional<std::string> lastEdge;
    std::optional<std::string> lastPreTrigger;
    std::optional<std::string> width;  // of the last pulse, when a width is set
    std::optional<std::string> worst;  // the farthest from its second in the last minute
};
PulseWords pulseWords(const PulseHealthSnapshot& health, const MinuteSummary& minute);
// The figures there are, in that order, each after its name in `names`: the last
// edge's, the last pre-trigger's, the width's and the worst's.
std::vector<std::string> namedPulseWords(const PulseWords& words, const std::array<const char*, 4>& names);

// The pulse figures without their topic: "none yet", or "123 sent, last edge 2.3 µs after,
// pre 1.9 µs after, width 100.01 ms, worst 60 s 14.2 µs before, aim still learning the
// port's delay, 14 missed (8 while the port was lost), 1 held" (each figure only when there
// is one; the worst is the minute's).
std::vector<std::string> pulseFigures(const PulseHealthSnapshot& health, const MinuteSummary& minute);

// "aim still learning the port's delay" while the last pulse was aimed by an
// estimate from too few calls; nothing once it stands on enough.
std::optional<std::string> aimWords(const PulseHealthSnapshot& health);
// "14 missed", "14 missed (8 while the port was lost)"; nothing when none was.
std::optional<std::string> missedWords(const PulseHealthSnapshot& health);

// "Pulses: " and the figures, one line.
std::string pulsesLine(const PulseHealthSnapshot& health, const MinuteSummary& minute);

// Explains the lateness figures and shows the line calls' time of the last pulse.
std::string pulseToolTip(const PulseHealthSnapshot& health);

// The port's state and failures, without the topic "port".
struct PortWords {
    std::optional<std::string> state;   // "lost: device removed (ENODEV)", "back at 08:30:05" (UTC)
    std::vector<std::string> failures;  // "2 reopen attempts failed (ENOENT)", "1 failed RTS call (EPERM)"
};
PortWords portWords(const PulseHealthSnapshot& health);

// "port lost: device removed (ENODEV)" (and the failed reopen attempts) while
// lost, "port back at HH:MM:SS" (UTC) after it returned, "N failed <line> calls (E...)".
std::vector<std::string> portLines(const PulseHealthSnapshot& health);

// The whole run's account of lost ports, for the line that ends it: "port lost
// 1 time (last: device removed (ENODEV)): 1 pulse call failed on the lost port,
// 3 reopen attempts failed"; "" when the port was never lost.
std::string lostPortAccount(const PulseHealthSnapshot& health);

// "synchronized, ±1.5 ms", or "not synchronized".
std::string clockStateText(const os::KernelClockState& clock);

// The clock's part of the status, each line by name.
struct ClockLines {
    std::string synchronization;            // "Clock: synchronized, ±N ms" or the unsynchronized warning
    std::optional<std::string> leapSecond;  // while a leap second is armed or in progress

    // As the status shows them: synchronization, then the leap second.
    std::vector<std::string> inOrder() const;
};
// `holdsUnsynchronized`: the run holds its pulses while the clock is not
// synchronized, so the warning says it holds (kClockHolding).
ClockLines clockLines(const os::KernelClockState& clock, bool holdsUnsynchronized = false);

// "device removed (ENODEV)": a short form for the usual ways a serial port goes away,
// the C library's text, in lower case, for the rest.
std::string errorReason(int error);

}  // namespace ostrel::status
