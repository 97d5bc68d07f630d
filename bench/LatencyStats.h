// Pulse lateness percentiles and missed or doubled seconds, read from a
// recording of DTR calls.
#pragma once

#include <time.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "bench/DtrCall.h"

namespace ostrel::bench {

// Where the pre-trigger pulse is due in each second.
inline constexpr std::chrono::milliseconds kPreTriggerOffset{950};
// A DTR-low call entered up to this long before a target belongs to it: the
// engine enters early by the port's call delay, which is far shorter.
inline constexpr std::chrono::milliseconds kEarlyLimit{1};

struct Percentiles {
    std::size_t count = 0;
    std::chrono::nanoseconds min{}, p50{}, p99{}, p999{}, max{};
};

// Nearest-rank percentiles of `samples`, in any order; all zero when there are none.
Percentiles percentiles(std::vector<std::chrono::nanoseconds> samples);

// One DTR-low call, placed against the target it served.
struct Pulse {
    bool edge;                            // x.000; else the pre-trigger, x.950
    std::int64_t second;                  // the UTC second of the target
    std::int64_t targetNs;                // the target, ns since the epoch
    std::chrono::nanoseconds entry;       // the call was entered this long after the target
    std::chrono::nanoseconds completion;  // and returned this long after it
};

// Only DTR-low calls are pulses: each is for the target it is nearest to
// (x.000 or x.950; up to kEarlyLimit before one counts as early for it).
std::vector<Pulse> pulsesOf(std::span<const DtrCall> calls);

// The `count` latest-entered pulses of `calls`, latest first.
std::vector<Pulse> latestPulses(std::span<const DtrCall> calls, std::size_t count);

// The figures of one kind of pulse.
struct PulseFigures {
    Percentiles entry;                // the DTR-low call entered, after the target
    Percentiles completion;           // the DTR-low call returned, after the target
    std::int64_t missedSeconds = 0;   // seconds of the span with no pulse of this kind
    std::int64_t doubledSeconds = 0;  // seconds of the span with more than one
};

struct EdgeFigures {
    std::int64_t spanSeconds = 0;  // the whole seconds between start and stop
    PulseFigures edge;             // target: the turn of the second
    PulseFigures preTrigger;       // target: x.950
};

// Lateness covers every pulse of `calls`; missed and doubled look only at the
// seconds that lie wholly between `start` and `stop`.
EdgeFigures analyse(std::span<const DtrCall> calls, timespec start, timespec stop);

// The pulses of a schedule of `period` with no pre-trigger: each DTR-low call
// belongs to the place on the grid it was entered nearest after (or up to
// kEarlyLimit before, at most a quarter of the period). Lateness covers every
// pulse; missed (no call) and doubled (two or more) count the places of the
// grid from the first whole period after `start` to the last one that ends,
// with half a period's room for a late call, before `stop`.
// The DTR-low calls of such a schedule as pulses: `second` holds the place's number.
std::vector<Pulse> gridPulsesOf(std::span<const DtrCall> calls, std::chrono::nanoseconds period);
struct GridFigures {
    std::int64_t places = 0;
    PulseFigures pulses;  // missedSeconds and doubledSeconds count places here
};
GridFigures analyseGrid(std::span<const DtrCall> calls, std::chrono::nanoseconds period, timespec start, timespec stop);

}  // namespace ostrel::bench
