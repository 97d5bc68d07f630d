// Places each pulse's probes against it.
#include "bench/SpinDiagnosis.h"

#include <algorithm>
#include <vector>

#include "timing/PulseLoop.h"
#include "timing/WakeGuard.h"

namespace ostrel::bench {

using std::chrono::nanoseconds;
using timing::PulseLoop;

namespace {

// Explains late pulses by setting the engine's probes against the recorded DTR calls on one time
// scale. For each pulse, a binary search cuts out the probes between the call before it and its
// own, so pulses and probes must both come in ascending order. Probes there mean the thread was
// awake and lost time while spinning; none mean it woke too late. Spin time and stalls are summed
// over punctual pulses too, while only late ones are classed.
constexpr std::int64_t kSleepGapNs = nanoseconds{timing::WakeGuard::kMaximum}.count();

}  // namespace

SpinDiagnosis diagnoseSpins(std::span<const DtrCall> calls, std::span<const std::int64_t> probes,
                            nanoseconds lateThreshold) {
    return diagnoseSpins(pulsesOf(calls), probes, lateThreshold);
}

SpinDiagnosis diagnoseSpins(const std::vector<Pulse>& pulses, std::span<const std::int64_t> probes,
                            nanoseconds lateThreshold) {
    SpinDiagnosis result;
    std::vector<nanoseconds> leads;
    std::int64_t previousEntryNs = 0;
    for (const Pulse& pulse : pulses) {
        const std::int64_t entryNs = pulse.targetNs + pulse.entry.count();
        // Strictly after the previous entry and strictly before this one, so that no probe is
        // counted for two pulses.
        const auto first = std::upper_bound(probes.begin(), probes.end(), previousEntryNs);
        const auto last = std::lower_bound(first, probes.end(), entryNs);
        previousEntryNs = entryNs;

        nanoseconds longestGap{0};
        if (first != last) {
            // The spin's own probes: those since the last sleep, which shows as a gap
            // longer than any guard (a pulse's trailing spin may come before).
            auto spinStart = last - 1;
            while (spinStart != first && *spinStart - *(spinStart - 1) <= kSleepGapNs)
                --spinStart;
            leads.emplace_back(pulse.targetNs - *spinStart);
            result.spun += nanoseconds{entryNs - *spinStart};
            for (auto probe = spinStart; probe != last; ++probe) {
                // The last gap runs from the final probe to the call itself. Were the probe
                // interval 50 us, a gap of 180 us would be a stall of 130 us: counted over 100 us,
                // not over 1 ms.
                const nanoseconds gap{(probe + 1 != last ? *(probe + 1) : entryNs) - *probe};
                longestGap = std::max(longestGap, gap);
                result.gapsOver100us += gap - PulseLoop::kWarmInterval > std::chrono::microseconds{100};
                result.gapsOver1ms += gap - PulseLoop::kWarmInterval > std::chrono::milliseconds{1};
            }
            // A spin that kept its rhythm gives about zero or less here, and the zero the result
            // starts from then stands.
            result.longestGap = std::max(result.longestGap, longestGap - PulseLoop::kWarmInterval);
        }
        if (pulse.entry <= lateThreshold)
            continue;
        ++result.latePulses;
        if (first == last)
            ++result.wokeTooLate;
        else
            ++result.stalledSpinning;
    }
    result.spinLead = percentiles(std::move(leads));
    return result;
}

// Takes each low call directly followed by a high one and skips other neighbours. No sleep gap is
// searched for: the first probe after the low call's return starts the spin.
TrailingDiagnosis diagnoseTrailingSpins(std::span<const DtrCall> calls, std::span<const std::int64_t> probes,
                                        nanoseconds width, nanoseconds lateThreshold) {
    TrailingDiagnosis result;
    std::vector<nanoseconds> leads, durations;
    for (std::size_t i = 0; i + 1 < calls.size(); ++i) {
        if (calls[i].asserted || !calls[i + 1].asserted)
            continue;
        const std::int64_t leadingDoneNs = nanosecondsOf(calls[i].returned);
        const std::int64_t entryNs = nanosecondsOf(calls[i + 1].entered);
        durations.emplace_back(nanosecondsOf(calls[i + 1].returned) - entryNs);
        const auto first = std::upper_bound(probes.begin(), probes.end(), leadingDoneNs);
        const auto last = std::lower_bound(first, probes.end(), entryNs);
        if (first != last) {
            leads.emplace_back(entryNs - *first);
            result.spun += nanoseconds{entryNs - *first};
            for (auto probe = first; probe != last; ++probe) {
                const std::int64_t nextNs = probe + 1 != last ? *(probe + 1) : entryNs;
                const nanoseconds stall = nanoseconds{nextNs - *probe} - PulseLoop::kWarmInterval;
                result.gapsOver100us += stall > std::chrono::microseconds{100};
                result.gapsOver1ms += stall > std::chrono::milliseconds{1};
                result.longestGap = std::max(result.longestGap, stall);
            }
        }
        // Measured from return to return: with a width of 10 ms, returns 10.025 ms apart give 25
        // us, late against a threshold of 20 us. A pulse that is too short gives a negative error
        // and is not late.
        const nanoseconds widthError{nanosecondsOf(calls[i + 1].returned) - leadingDoneNs - width.count()};
        if (widthError <= lateThreshold)
            continue;
        ++result.latePulses;
        ++(first == last ? result.wokeTooLate : result.stalledSpinning);
    }
    result.spinLead = percentiles(std::move(leads));
    result.call = percentiles(std::move(durations));
    return result;
}

}  // namespace ostrel::bench
