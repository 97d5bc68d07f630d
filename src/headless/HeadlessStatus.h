// The lines a headless run prints on standard output: one when pulsing has
// begun, a summary once a minute, and one for each change of state. Pure: no
// clock, no output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "headless/HeadlessOptions.h"
#include "os/KernelClockState.h"
#include "os/RealtimePriority.h"
#include "status/PulseHealth.h"
#include "status/PulseLight.h"
#include "status/PulseMinute.h"

namespace ostrel::headless {

// "2026-12-15T08:30:01Z": the UTC time, to the second, that starts every line.
std::string statusTime(const os::UtcSample& sample);

// "started: port ttyUSB0 (/dev/ttyUSB0); 1 PPS, Pre-trig; port-delay compensation on;
// pulse log off; real-time priority: granted (SCHED_FIFO 99); Clock: synchronized, ±0.5 ms".
// A shape other than the default follows the options ("; shape: 100 ms on RTS,
// rest deasserted"). Without a port it starts "started: No port: tick and beep only"; a `soundProblem`
// (the sound output's words, "" when none) follows the options when Tick or Beep is on.
std::string startLine(const HeadlessSetup& setup, const std::string& devicePath, const os::PriorityGrant& priority,
                      const os::KernelClockState& clock, const std::string& soundProblem = {});

// Whether the run plays anything: Tick or Beep.
bool wantsSound(const HeadlessSetup& setup);

// "Pulses: 120 sent, last edge 2.3 µs after, worst 60 s 14.2 µs after; no failures; Clock:
// synchronized, ±0.5 ms": the pulse figures (the worst is the last minute's), the failures
// (missed pulses, failed line calls, the port lost or back, failed reopens) and the clock,
// with the events dropped when there were any.
// `holdsUnsynchronized`: the run holds its pulses while the clock is not synchronized,
// and the clock's words say so (here and in the lines below).
std::string summaryLine(const status::PulseHealthSnapshot& health, const status::MinuteSummary& minute,
                        const os::KernelClockState& clock, std::uint64_t droppedEvents,
                        bool holdsUnsynchronized = false);

// Syslog priorities, as the journal reads them from a line's "<N>" prefix.
inline constexpr int kJournalError = 3;
inline constexpr int kJournalWarning = 4;
inline constexpr int kJournalInfo = 6;

// How the journal files a line told in the light's `colour`: red an error, amber
// a warning, anything else information.
int journalPriority(status::LightColour colour);

// `text` with the priority's prefix ("<4>clock not synchronized"), for the journal.
std::string journalLine(int priority, const std::string& text);
// The minute's line: the light's word and reasons, then the summary line, the
// clock left out when the light has named it already.
std::string minuteLine(const status::PulseLight& light, const status::PulseHealthSnapshot& health,
                       const status::MinuteSummary& minute, const os::KernelClockState& clock,
                       std::uint64_t droppedEvents, bool holdsUnsynchronized = false);

// "stopped (SIGTERM): <summary line>", and the run's account of lost ports
// (status::lostPortAccount) when it lost one. A count whose pulses were not all
// sent says so first (`shortfall`): "stopped (count reached): 1 of 3 pulses sent
// (2 not sent: port lost); <summary line>".
std::string stopLine(const std::string& why, const status::PulseHealthSnapshot& health,
                     const status::MinuteSummary& minute, const os::KernelClockState& clock,
                     std::uint64_t droppedEvents, bool holdsUnsynchronized = false, const std::string& shortfall = {});

// The state light as last seen, and a line when its colour changes:
// "state Not pulsing: port lost (ENXIO)".
class LightWatch {
public:
    explicit LightWatch(const status::PulseLight& initial) : colour_(initial.colour) {}

    std::optional<std::string> change(const status::PulseLight& now);

private:
    status::LightColour colour_;
};

// The kernel's clock state as last seen, and what changed since.
class ClockWatch {
public:
    explicit ClockWatch(const os::KernelClockState& initial, bool holdsUnsynchronized = false)
        : last_(initial), holdsUnsynchronized_(holdsUnsynchronized) {}

    // One line for each change since the last look: the clock synchronized or not
    // any more, a leap second armed, in progress, or no longer pending.
    std::vector<std::string> changes(const os::KernelClockState& now);

private:
    os::KernelClockState last_;
    bool holdsUnsynchronized_;
};

}  // namespace ostrel::headless
