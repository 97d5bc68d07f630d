// Percentiles of pulse lateness and the per-second pulse count of a recorded run.
#include "bench/LatencyStats.h"

#include <algorithm>
#include <cmath>

namespace ostrel::bench {
namespace {

using std::chrono::nanoseconds;

constexpr nanoseconds kHalfSecond = std::chrono::milliseconds{500};

// The sample at rank ceil(p * n), counted from 1.
nanoseconds atRank(const std::vector<nanoseconds>& sorted, double p) {
    const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

// Lateness, and the count per second of the span, of one kind of pulse.
class PulseTally {
public:
    PulseTally(std::int64_t firstSecond, std::int64_t spanSeconds)
        : firstSecond_(firstSecond), perSecond_(static_cast<std::size_t>(std::max<std::int64_t>(spanSeconds, 0))) {}

    void add(std::int64_t second, nanoseconds lateness) {
        lateness_.push_back(lateness);
        const std::int64_t index = second - firstSecond_;
        if (index >= 0 && index < static_cast<std::int64_t>(perSecond_.size()))
            ++perSecond_[static_cast<std::size_t>(index)];
    }

    PulseFigures figures() const {
        PulseFigures result;
        result.lateness = percentiles(lateness_);
        result.missedSeconds = std::ranges::count(perSecond_, 0);
        result.doubledSeconds = std::ranges::count_if(perSecond_, [](int pulses) { return pulses > 1; });
        return result;
    }

private:
    std::int64_t firstSecond_;
    std::vector<int> perSecond_;
    std::vector<nanoseconds> lateness_;
};

}  // namespace

Percentiles percentiles(std::vector<nanoseconds> samples) {
    if (samples.empty())
        return {};
    std::ranges::sort(samples);
    return {samples.size(), samples.front(), atRank(samples, 0.50), atRank(samples, 0.99),
            atRank(samples, 0.999), samples.back()};
}

EdgeFigures analyse(std::span<const DtrChange> changes, timespec start, timespec stop) {
    // A second counts when it starts after `start` and ends no later than `stop`.
    const std::int64_t firstSecond = start.tv_sec + 1;
    const std::int64_t spanSeconds = std::max<std::int64_t>(stop.tv_sec - firstSecond, 0);
    PulseTally edge(firstSecond, spanSeconds);
    PulseTally preTrigger(firstSecond, spanSeconds);

    for (const DtrChange& change : changes) {
        if (change.asserted)
            continue;
        const nanoseconds intoSecond{change.issuedAt.tv_nsec};
        if (intoSecond < kHalfSecond)
            edge.add(change.issuedAt.tv_sec, intoSecond);
        else
            preTrigger.add(change.issuedAt.tv_sec, intoSecond - kPreTriggerOffset);
    }
    return {spanSeconds, edge.figures(), preTrigger.figures()};
}

}  // namespace ostrel::bench
