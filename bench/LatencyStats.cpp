// Percentiles of pulse lateness and the per-second pulse count of a recorded run.
#include "bench/LatencyStats.h"

#include <algorithm>
#include <cmath>

namespace ostrel::bench {
namespace {

using std::chrono::nanoseconds;

constexpr long long kSecondNs = 1'000'000'000;
constexpr long long kPreTriggerNs = nanoseconds{kPreTriggerOffset}.count();
constexpr long long kEarlyNs = nanoseconds{kEarlyLimit}.count();
// Between the edge's window and the pre-trigger's: a call past it is for x.950.
constexpr long long kMidSecondNs = kSecondNs / 2;

// The sample at rank ceil(p * n), counted from 1.
nanoseconds atRank(const std::vector<nanoseconds>& sorted, double p) {
    // With 10 samples, p = 0.50 gives rank 5 and index 4, while p = 0.99 gives ceil(9.9) = 10, the
    // last sample.
    const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(sorted.size())));
    // The clamp needs at least one sample, since with none its upper bound would lie below its
    // lower one. percentiles() returns early for that case.
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

// Lateness, and the count per second of the span, of one kind of pulse.
class PulseTally {
public:
    PulseTally(std::int64_t firstSecond, std::int64_t spanSeconds)
        : firstSecond_(firstSecond), perSecond_(static_cast<std::size_t>(std::max<std::int64_t>(spanSeconds, 0))) {}

    // Lateness is kept for each pulse, but the count only for seconds inside the span. With
    // firstSecond 101 and a span of 9, seconds 101 to 109 are counted, and one at 110 adds its
    // lateness only.
    void add(std::int64_t second, nanoseconds entry, nanoseconds completion) {
        entry_.push_back(entry);
        completion_.push_back(completion);
        const std::int64_t index = second - firstSecond_;
        if (index >= 0 && index < static_cast<std::int64_t>(perSecond_.size()))
            ++perSecond_[static_cast<std::size_t>(index)];
    }

    PulseFigures figures() const {
        PulseFigures result;
        result.entry = percentiles(entry_);
        result.completion = percentiles(completion_);
        // Each slot starts at zero, so a slot still at zero is a second without a pulse.
        result.missedSeconds = std::ranges::count(perSecond_, 0);
        result.doubledSeconds = std::ranges::count_if(perSecond_, [](int pulses) { return pulses > 1; });
        return result;
    }

private:
    std::int64_t firstSecond_;
    std::vector<int> perSecond_;
    std::vector<nanoseconds> entry_;
    std::vector<nanoseconds> completion_;
};

}  // namespace

Percentiles percentiles(std::vector<nanoseconds> samples) {
    if (samples.empty())
        return {};
    // The vector was taken by value, so sorting leaves the caller's order alone.
    std::ranges::sort(samples);
    return {samples.size(),        samples.front(),        atRank(samples, 0.50),
            atRank(samples, 0.99), atRank(samples, 0.999), samples.back()};
}

// The place within the second decides the target: the first half belongs to the turn just passed,
// the second half to x.950, and the last millisecond to the coming turn.
std::vector<Pulse> pulsesOf(std::span<const DtrCall> calls) {
    std::vector<Pulse> pulses;
    for (const DtrCall& call : calls) {
        if (call.asserted)
            continue;
        const long long entered = nanosecondsOf(call.entered);
        const long long second = entered / kSecondNs;
        const long long intoSecond = entered % kSecondNs;
        // Starts out as an edge pulse of the current second; the two branches below correct that
        // where needed.
        Pulse pulse{true, second, 0, {}, {}};
        long long targetNs = second * kSecondNs;
        // This test must come before the half-second one, which would also match. A call at
        // 100.9995 gets second 101 and an entry of -500 µs.
        if (intoSecond >= kSecondNs - kEarlyNs) {  // early for the coming turn
            pulse.second = second + 1;
            targetNs += kSecondNs;
        } else if (intoSecond >= kMidSecondNs) {
            // A call at x.952 is 2 ms late for the pre-trigger, and one at x.949 is 1 ms early.
            pulse.edge = false;
            targetNs += kPreTriggerNs;
        }
        pulse.targetNs = targetNs;
        pulse.entry = nanoseconds{entered - targetNs};
        // Measured from the same target as the entry, so the difference between the two is the
        // duration of the call.
        pulse.completion = nanoseconds{nanosecondsOf(call.returned) - targetNs};
        pulses.push_back(pulse);
    }
    return pulses;
}

std::vector<Pulse> latestPulses(std::span<const DtrCall> calls, std::size_t count) {
    std::vector<Pulse> pulses = pulsesOf(calls);
    // The smaller of the two numbers keeps the iterator inside the vector when fewer than `count`
    // pulses exist.
    const auto kept = pulses.begin() + static_cast<std::ptrdiff_t>(std::min(count, pulses.size()));
    // Only the part that is kept gets sorted; the rest stays in no particular order and is erased
    // next.
    std::partial_sort(pulses.begin(), kept, pulses.end(),
                      [](const Pulse& a, const Pulse& b) { return a.entry > b.entry; });
    pulses.erase(kept, pulses.end());
    return pulses;
}

EdgeFigures analyse(std::span<const DtrCall> calls, timespec start, timespec stop) {
    // A second counts when it starts after `start` and ends no later than `stop`.
    const std::int64_t firstSecond = start.tv_sec + 1;
    // From 100.5 to 110.5 the first second is 101 and the span is 110 - 101 = 9, that is 101 to
    // 109. A stop before the first whole second gives 0.
    const std::int64_t spanSeconds = std::max<std::int64_t>(stop.tv_sec - firstSecond, 0);
    PulseTally edge(firstSecond, spanSeconds);
    PulseTally preTrigger(firstSecond, spanSeconds);
    for (const Pulse& pulse : pulsesOf(calls))
        (pulse.edge ? edge : preTrigger).add(pulse.second, pulse.entry, pulse.completion);
    return {spanSeconds, edge.figures(), preTrigger.figures()};
}

namespace {

// Division that rounds down for negative values too: -1 with a period of 1000 gives -1, where
// plain integer division would give 0. The period must be above zero.
long long placeOf(long long ns, long long periodNs) { return ns >= 0 ? ns / periodNs : (ns - periodNs + 1) / periodNs; }

}  // namespace

std::vector<Pulse> gridPulsesOf(std::span<const DtrCall> calls, nanoseconds period) {
    const long long periodNs = period.count();
    // For a period of 2 ms the early limit is 0.5 ms; from 4 ms up it is the full millisecond.
    const long long earlyNs = std::min(kEarlyNs, periodNs / 4);
    std::vector<Pulse> pulses;
    for (const DtrCall& call : calls) {
        if (call.asserted)
            continue;
        const long long entered = nanosecondsOf(call.entered);
        // Adding the early limit before rounding down moves a slightly early call to the coming
        // place. With a 10 ms period, a call at 29.5 ms gets place 3 and an entry of -0.5 ms, and
        // one at 28 ms gets place 2 and +8 ms.
        const long long place = placeOf(entered + earlyNs, periodNs);
        const long long targetNs = place * periodNs;
        pulses.push_back({true, place, targetNs, nanoseconds{entered - targetNs},
                          nanoseconds{nanosecondsOf(call.returned) - targetNs}});
    }
    return pulses;
}

GridFigures analyseGrid(std::span<const DtrCall> calls, nanoseconds period, timespec start, timespec stop) {
    const long long periodNs = period.count();
    // With a 10 ms period and a start at 103 ms, the start lies in place 10 and the first place
    // counted is 12, due at 120 ms.
    const long long firstPlace = placeOf(nanosecondsOf(start), periodNs) + 2;
    // With the same period and a stop at 200 ms, 195 ms lies in place 19 and the last place
    // counted is 18.
    const long long lastPlace = placeOf(nanosecondsOf(stop) - periodNs / 2, periodNs) - 1;
    // A run too short to hold a place gives an empty vector instead of a negative size.
    std::vector<int> perPlace(static_cast<std::size_t>(std::max(lastPlace - firstPlace + 1, 0LL)));
    std::vector<nanoseconds> entry, completion;
    for (const Pulse& pulse : gridPulsesOf(calls, period)) {
        entry.push_back(pulse.entry);
        completion.push_back(pulse.completion);
        // Pulses outside the counted places still went into the lateness figures above.
        if (pulse.second >= firstPlace && pulse.second <= lastPlace)
            ++perPlace[static_cast<std::size_t>(pulse.second - firstPlace)];
    }
    GridFigures result;
    result.places = static_cast<std::int64_t>(perPlace.size());
    result.pulses.entry = percentiles(std::move(entry));
    result.pulses.completion = percentiles(std::move(completion));
    result.pulses.missedSeconds = std::ranges::count(perPlace, 0);
    result.pulses.doubledSeconds = std::ranges::count_if(perPlace, [](int pulses) { return pulses > 1; });
    return result;
}

}  // namespace ostrel::bench
