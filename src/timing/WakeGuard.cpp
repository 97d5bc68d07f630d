// The adaptive guard interval in front of each target.
#include "timing/WakeGuard.h"

#include <algorithm>

namespace ostrel::timing {

void WakeGuard::observe(std::chrono::nanoseconds lateness) {
    if (lateness > kMaximum)
        return;
    history_[seen_ % kHistory] = std::max(lateness, std::chrono::nanoseconds{0});
    ++seen_;
    update();
}

void WakeGuard::fitPeriod(std::chrono::nanoseconds period) {
    minimum_ = std::clamp(period / kPeriodsPerMinimum, kShortestMinimum, kMinimum);
    maximum_ =
        period >= std::chrono::seconds{1} ? kMaximum : std::clamp(period / kPeriodsPerMaximum, minimum_, kMaximum);
    update();
}

std::chrono::nanoseconds WakeGuard::forWidth(std::chrono::nanoseconds width) const {
    if (seen_ < kWakeUpsToTrust)
        return guard_;
    const std::chrono::nanoseconds floor = std::clamp(width / kPeriodsPerMinimum, kShortestMinimum, minimum_);
    return std::clamp(wanted_, floor, guard_);
}

void WakeGuard::update() {
    // Until enough are in, never below where it started: a few quiet
    // wake-ups after start say little about the machine.
    const std::chrono::nanoseconds floor = seen_ < kWakeUpsToTrust ? kInitial : minimum_;
    const std::size_t filled = std::min(seen_, kHistory);
    if (filled == 0) {
        guard_ = std::min(floor, maximum_);
        return;
    }
    const std::chrono::nanoseconds worst = *std::max_element(history_.begin(), history_.begin() + filled);
    // Half again the worst, plus a fixed margin for what a short history has not shown yet.
    wanted_ = worst + worst / 2 + std::chrono::microseconds{100};
    guard_ = std::clamp(std::max(wanted_, floor), minimum_, maximum_);
}

}  // namespace ostrel::timing
