// Why engine pulses came late, told from the warming probes around them: the
// engine probes the line as soon as its spin begins and every kWarmInterval
// after, so the probes before a pulse show when its thread woke and whether
// it stalled while spinning.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "bench/DtrCall.h"
#include "bench/LatencyStats.h"

namespace ostrel::bench {

struct SpinDiagnosis {
    std::size_t latePulses = 0;       // entered more than the threshold after the target
    std::size_t wokeTooLate = 0;      // no probe before it: the thread woke at or past its aim
    std::size_t stalledSpinning = 0;  // a gap between probes far beyond their interval
    std::size_t unexplained = 0;
    std::chrono::nanoseconds longestStall{};  // the longest such gap less the interval, over all pulses
    Percentiles spinLead;                     // how long before its target each pulse's spin began
};

// `probes`: the probe times in ns since the epoch, in order.
SpinDiagnosis diagnoseSpins(std::span<const DtrCall> calls, std::span<const std::int64_t> probes,
                            std::chrono::nanoseconds lateThreshold);

}  // namespace ostrel::bench
