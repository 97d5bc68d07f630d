// Edge lateness percentiles and missed or doubled seconds, read from a
// recording of DTR changes.
#pragma once

#include <time.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "bench/RecordingPortPlatform.h"

namespace ostrel::bench {

// Where the pre-trigger pulse is due in each second.
inline constexpr std::chrono::milliseconds kPreTriggerOffset{950};

struct Percentiles {
    std::size_t count = 0;
    std::chrono::nanoseconds min{}, p50{}, p99{}, p999{}, max{};
};

// Nearest-rank percentiles of `samples`, in any order; all zero when there are none.
Percentiles percentiles(std::vector<std::chrono::nanoseconds> samples);

// The figures of one kind of pulse.
struct PulseFigures {
    Percentiles lateness;
    std::int64_t missedSeconds = 0;   // seconds of the span with no pulse of this kind
    std::int64_t doubledSeconds = 0;  // seconds of the span with more than one
};

struct EdgeFigures {
    std::int64_t spanSeconds = 0;  // the whole seconds between start and stop
    PulseFigures edge;             // lateness from the turn of the second
    PulseFigures preTrigger;       // lateness from x.950
};

// Only DTR-low changes count: each one is a pulse, an edge pulse when it falls
// in the first half of a second, a pre-trigger pulse in the second half.
// Lateness covers every pulse; missed and doubled look only at the seconds
// that lie wholly between `start` and `stop`.
EdgeFigures analyse(std::span<const DtrChange> changes, timespec start, timespec stop);

}  // namespace ostrel::bench
