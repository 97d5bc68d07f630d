// The median of recent DTR-low call durations, with outliers held out.
#include "timing/CallDelayEstimator.h"

#include <algorithm>

namespace ostrel::timing {

// Keeps accepted durations in a ring and takes their median as the estimate, holding back isolated
// long calls.
bool CallDelayEstimator::observe(std::chrono::nanoseconds duration) {
    duration = std::max(duration, std::chrono::nanoseconds{0});
    // With an estimate of 100 µs the limit is 4 × 100 + 50 = 450 µs.
    const bool outlier = seen_ >= kWarmUp && duration > estimate_ * kOutlierFactor + kOutlierSlack;
    // The third long call in a row passes this test and is stored, though still reported as an
    // outlier.
    if (outlier && ++outliersInARow_ < kOutliersInARow)
        return true;
    outliersInARow_ = 0;
    recent_[seen_ % kWindow] = duration;
    ++seen_;
    const std::size_t filled = std::min(seen_, kWindow);
    // Works on a copy because nth_element reorders, and the ring must keep its order of age.
    std::array<std::chrono::nanoseconds, kWindow> sorted = recent_;
    std::nth_element(sorted.begin(), sorted.begin() + filled / 2, sorted.begin() + filled);
    estimate_ = std::min(sorted[filled / 2], kCap);
    return outlier;
}

void CallDelayEstimator::reset() {
    // Old durations may stay in the ring, since only slots filled after this are read.
    seen_ = 0;
    outliersInARow_ = 0;
    estimate_ = std::chrono::nanoseconds{0};
}

}  // namespace ostrel::timing
