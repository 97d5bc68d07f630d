// Places each pulse's probes against it.
#include "bench/SpinDiagnosis.h"

#include <algorithm>
#include <vector>

#include "timing/PulseLoop.h"

namespace ostrel::bench {

using std::chrono::nanoseconds;
using timing::PulseLoop;

SpinDiagnosis diagnoseSpins(std::span<const DtrCall> calls, std::span<const std::int64_t> probes,
                            nanoseconds lateThreshold) {
    SpinDiagnosis result;
    std::vector<nanoseconds> leads;
    std::int64_t previousEntryNs = 0;
    for (const Pulse& pulse : pulsesOf(calls)) {
        const std::int64_t entryNs = pulse.targetNs + pulse.entry.count();
        const auto first = std::upper_bound(probes.begin(), probes.end(), previousEntryNs);
        const auto last = std::lower_bound(first, probes.end(), entryNs);
        previousEntryNs = entryNs;

        nanoseconds longestGap{0};
        if (first != last) {
            leads.emplace_back(pulse.targetNs - *first);
            for (auto probe = first; probe + 1 != last; ++probe)
                longestGap = std::max(longestGap, nanoseconds{*(probe + 1) - *probe});
            longestGap = std::max(longestGap, nanoseconds{entryNs - *(last - 1)});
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

}  // namespace ostrel::bench
