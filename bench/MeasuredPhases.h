// The benchmark's measured phases in this process, each started at
// mid-second and run for a set time on the Qt event loop: the GUI-thread
// reference, the product's pulse engine behind its real window, and the
// sleep-only generator.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "bench/LatencyStats.h"
#include "bench/MachineLoad.h"
#include "bench/RecordingPortSystem.h"
#include "bench/SpinDiagnosis.h"

namespace ostrel::bench {

struct PhaseResult {
    EdgeFigures figures;
    double processCpuShare = 0;                 // the process's user + system time over the phase's wall time
    std::optional<double> pulseThreadCpuShare;  // the thread that pulses: the engine's, or the GUI thread
    std::optional<double> guiThreadCpuShare;    // the window's thread
    Percentiles windowWaits;                    // how long pings posted to the GUI thread waited
    std::size_t pingsPosted = 0;
    std::size_t dropped = 0;             // DTR calls the recording had no room for
    std::uint64_t probes = 0;            // warming probes of the line
    std::optional<bool> ranRealTime;     // whether the pulsing ran under SCHED_FIFO, when it can be told
    MachineLoad machine;                 // all cores over the phase
    std::optional<SpinDiagnosis> spins;  // the engine's: why pulses came late
    std::vector<Pulse> latest;           // the latest pulses, latest first
    // With a width set: the DTR-high call's return less the DTR-low one's, less the width.
    std::optional<Percentiles> widthError;
    // The same pulses' DTR-high calls: entered after the DTR-low return plus
    // the width (trailingEntries), and their own duration; each pulse's width
    // error in order.
    std::optional<Percentiles> trailingEntry;
    std::optional<Percentiles> trailingCall;
    std::vector<std::chrono::nanoseconds> widthErrors;
    std::int64_t beginNs = 0;  // the phase's start on the real-time clock
    double worstWaitAt = 0;    // seconds into the phase the longest-waiting ping was posted
};

// The latest pulses listed for each phase.
inline constexpr std::size_t kLatestListed = 3;

// A real main window on `platform`, shown and idle, whose time control the
// GUI-thread reference drives while it pulses the recording line with 1 PPS,
// pre-trigger and tick, for `duration`.
PhaseResult runReferencePhase(RecordingPortSystem& platform, std::chrono::seconds duration);

// A real main window on `platform`: port set to the recording port, 1 PPS,
// pre-trigger and Tick on, Beep off, started, run for `duration`, stopped.
// With a `width`, the pulses have it, and above the pre-trigger's limit the
// pre-trigger is off.
// @return nothing when the window would not start on the port.
std::optional<PhaseResult> runEnginePhase(RecordingPortSystem& platform, std::chrono::seconds duration,
                                          std::chrono::milliseconds width = {});

// runSleepGenerator on the recording line for `duration`, with no window.
PhaseResult runSleepPhase(RecordingPortSystem& platform, std::chrono::seconds duration);

}  // namespace ostrel::bench
