// A run's figures in the Prometheus text exposition format (version 0.0.4), as
// a monitoring system reads them from a file: every metric with its HELP and
// TYPE lines, base units (seconds), counters ending in _total, and the port as
// a label. Pure: the caller gathers the figures.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "os/KernelClockState.h"
#include "os/RealtimePriority.h"
#include "os/SoundOutput.h"
#include "status/PulseCounts.h"

namespace ostrel::formats {

struct RunFigures {
    std::string port;                   // the port's name as given; "" for none
    std::string version;                // the program's version
    bool running = true;                // false in the last file, written as the run stops
    std::int64_t startTimeSeconds = 0;  // when the run started, in seconds since the Unix epoch
    const status::PulseCounts* pulses = nullptr;
    bool widthSet = false;                      // the pulse has a width: its error is a figure too
    bool timeMessage = false;                   // a time message follows the pulses: its results are figures
    std::chrono::milliseconds period{1000};     // the schedule's, so that an alert knows when a pulse is due
    std::chrono::milliseconds width{0};         // the width set, 0 for the instant pulse
    std::optional<os::KernelClockState> clock;  // none when not read yet
    bool portUp = false;                        // the run drives its port now
    std::optional<os::PriorityGrant> priority;  // none until the pulse thread runs
    os::SoundReport sound;
    bool armed = false;               // running, waiting for its first pulse
    bool loopback = false;            // the run reads its pulses back: the echo's figures are written
    std::string echoMethod = "none";  // "kernel", "wait" or "none"
    // The last pulse seen on the wire: how far its edge can be from UTC, the
    // kernel's error bound plus the echo's size, ns; none without a loopback, before
    // an echo, or while the kernel's clock is not synchronized.
    std::optional<std::int64_t> utcBoundNs;
};

// The whole file, ending in a newline.
std::string metricsText(const RunFigures& figures);

// `value` as a label value: backslash, double quote and line feed escaped.
std::string labelValue(const std::string& value);

}  // namespace ostrel::formats
