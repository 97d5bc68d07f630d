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

// A pulse entered later than this after its target is looked into.
inline constexpr std::chrono::microseconds kLateThreshold{20};

struct SpinDiagnosis {
    std::size_t latePulses = 0;  // entered more than the threshold after the target
    // No probe before it: the thread woke within the quiet zone of its aim, or past it.
    std::size_t wokeTooLate = 0;
    // Probes before it: the thread woke in time and spun, so it lost the CPU
    // between its last look at the clock and the call (a thread at the top
    // SCHED_FIFO priority loses it only to interrupts or to the hypervisor).
    std::size_t stalledSpinning = 0;
    std::chrono::nanoseconds longestGap{};  // between two looks of a spin, less the probe interval
    Percentiles spinLead;                   // how long before its target each pulse's spin began
};

// `probes`: the probe times in ns since the epoch, in order.
SpinDiagnosis diagnoseSpins(std::span<const DtrCall> calls, std::span<const std::int64_t> probes,
                            std::chrono::nanoseconds lateThreshold);

}  // namespace ostrel::bench
