// The benchmark's two measured phases, each started at mid-second and run for
// a set time: the product's scheduler, and the sleep-based reference.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

#include "bench/LatencyStats.h"
#include "bench/RecordingPortPlatform.h"

namespace ostrel::bench {

struct PhaseResult {
    EdgeFigures figures;
    double cpuShare = 0;      // the process's user + system time over the phase's wall time
    std::size_t dropped = 0;  // DTR changes the recording had no room for
    std::optional<bool> ranRealTime;  // whether it ran under SCHED_FIFO, when the phase can tell
};

// A real main window on `platform`: port set to the recording port, 1 PPS and
// pre-trigger on, Tick and Beep off, started, run on the Qt event loop for
// `duration`, stopped. @return nothing when the window would not start.
std::optional<PhaseResult> runSchedulerPhase(RecordingPortPlatform& platform, std::chrono::seconds duration);

// runSleepGenerator on the recording port for `duration`.
PhaseResult runSleepPhase(RecordingPortPlatform& platform, std::chrono::seconds duration);

}  // namespace ostrel::bench
