// The wake-up latency check: how late this machine wakes the pulse thread.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "check/CheckReport.h"
#include "os/MachineFacts.h"
#include "os/RealtimePriority.h"

namespace ostrel::check {

// How long the probe sleeps, and how often it wakes.
inline constexpr std::chrono::seconds kLatencyProbeTime{2};
inline constexpr std::chrono::milliseconds kLatencyProbePeriod{1};

struct WakeLatencySummary {
    std::size_t wakeUps = 0;
    std::chrono::nanoseconds p50{0};
    std::chrono::nanoseconds p99{0};
    std::chrono::nanoseconds max{0};
};

// Nearest-rank percentiles of `lateness`; nullopt for none.
std::optional<WakeLatencySummary> summarizeWakeLatency(std::vector<std::chrono::nanoseconds> lateness);

// ok while every wake-up stays within the engine's largest guard (the edge is
// then set by its spin, not by the wake-up); warn when one came later, as an
// edge behind it would be late, or when nothing was measured, with what would
// help: real-time priority, dedicated cores for a virtual machine, an idle
// machine with an isolated core (isolcpus, nohz_full), or a real-time kernel.
CheckLine latencyCheck(const std::optional<WakeLatencySummary>& summary, const os::PriorityGrant& grant,
                       const os::MachineFacts& machine, const std::string& realTimeFix);

}  // namespace ostrel::check
