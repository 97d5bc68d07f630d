// Why engine pulses came late, told from the warming probes around them: the
// engine probes the line as soon as its spin begins and every kWarmInterval
// after, so the probes before a pulse show when its thread woke and whether
// it stalled while spinning.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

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
    // From each spin's first probe to its call, summed, and the gaps in it
    // (less the probe interval): to set beside the machine floor's per second spun.
    std::chrono::nanoseconds spun{};
    std::int64_t gapsOver100us = 0;
    std::int64_t gapsOver1ms = 0;
};

// `probes`: the probe times in ns since the epoch, in order. The pulses are
// those of each second with its pre-trigger (pulsesOf)...
SpinDiagnosis diagnoseSpins(std::span<const DtrCall> calls, std::span<const std::int64_t> probes,
                            std::chrono::nanoseconds lateThreshold);
// ...or `pulses`, in order, placed on a schedule's grid (gridPulsesOf).
SpinDiagnosis diagnoseSpins(const std::vector<Pulse>& pulses, std::span<const std::int64_t> probes,
                            std::chrono::nanoseconds lateThreshold);

// The same for the trailing call of each pulse of a set width: its spin lies
// between the DTR-low call's return and the DTR-high call's entry. A trailing
// call is late when the width on the wire is more than the threshold too long.
// Besides, the spins' stalls per second spun, to set beside the machine
// floor's measured at the same time.
struct TrailingDiagnosis {
    std::size_t latePulses = 0;
    std::size_t wokeTooLate = 0;      // no probe between the two calls
    std::size_t stalledSpinning = 0;  // probes, then a gap
    std::chrono::nanoseconds spun{};  // from each spin's first probe to its call, summed
    std::int64_t gapsOver100us = 0;   // between two looks, less the probe interval
    std::int64_t gapsOver1ms = 0;
    std::chrono::nanoseconds longestGap{};
    Percentiles spinLead;  // how long before the DTR-high call each spin began
    Percentiles call;      // the DTR-high call's own duration, entry to return
};
TrailingDiagnosis diagnoseTrailingSpins(std::span<const DtrCall> calls, std::span<const std::int64_t> probes,
                                        std::chrono::nanoseconds width, std::chrono::nanoseconds lateThreshold);

}  // namespace ostrel::bench
