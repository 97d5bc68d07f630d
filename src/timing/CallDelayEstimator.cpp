// The median of recent line-call durations, outliers held out, and the aim
// that follows it as the evidence grows.
#include "timing/CallDelayEstimator.h"

#include <algorithm>

namespace ostrel::timing {
namespace {

using std::chrono::nanoseconds;

nanoseconds outlierBound(nanoseconds shortest) {
    return shortest * CallDelayEstimator::kOutlierFactor + CallDelayEstimator::kOutlierSlack;
}

}  // namespace

nanoseconds CallDelayEstimator::longest() const { return longest_; }

bool CallDelayEstimator::observe(nanoseconds duration) {
    duration = std::max(duration, nanoseconds{0});
    const std::size_t filled = std::min(seen_, kWindow);
    const bool outlier =
        filled > 0 && duration > outlierBound(*std::min_element(recent_.begin(), recent_.begin() + filled));
    recent_[seen_ % kWindow] = duration;
    ++seen_;
    outliersInARow_ = outlier ? outliersInARow_ + 1 : 0;
    if (outliersInARow_ >= kOutliersInARow) {
        // The port got slower: the window starts again from the long calls, the aim from where it stands.
        std::array<nanoseconds, kWindow> run{};
        for (std::size_t i = 0; i < static_cast<std::size_t>(kOutliersInARow); ++i)
            run[i] = recent_[(seen_ - kOutliersInARow + i) % kWindow];
        recent_ = run;
        seen_ = kOutliersInARow;
        outliersInARow_ = 0;
        calls_ = 0;
        startAim_ = aim_;
    }
    update();
    return outlier;
}

void CallDelayEstimator::update() {
    const bool wasLearnt = !learning();
    const std::size_t filled = std::min(seen_, kWindow);
    const nanoseconds shortest = *std::min_element(recent_.begin(), recent_.begin() + filled);
    std::array<nanoseconds, kWindow> kept{};
    calls_ = 0;
    for (std::size_t i = 0; i < filled; ++i)
        if (recent_[i] <= outlierBound(shortest))
            kept[calls_++] = recent_[i];
    longest_ = *std::max_element(kept.begin(), kept.begin() + calls_);
    std::nth_element(kept.begin(), kept.begin() + calls_ / 2, kept.begin() + calls_);
    const nanoseconds median = kept[calls_ / 2];
    if (wasLearnt && learning())
        startAim_ = aim_;  // the calls it stood on are outliers now: learn again from where it stands
    if (!learning()) {
        aim_ = std::min(median, kCap);
        return;
    }
    const auto steps = static_cast<nanoseconds::rep>(calls_ - 1);
    const nanoseconds moved =
        startAim_ + (median - startAim_) * steps / static_cast<nanoseconds::rep>(kCallsToLearn - 1);
    aim_ = std::clamp(std::min(moved, shortest), nanoseconds{0}, kCap);
}

void CallDelayEstimator::startFrom(nanoseconds aim) {
    if (!learning())
        return;
    startAim_ = std::clamp(aim, nanoseconds{0}, kCap);
    if (seen_ == 0)
        aim_ = startAim_;
    else
        update();
}

void CallDelayEstimator::reset() {
    seen_ = 0;
    outliersInARow_ = 0;
    calls_ = 0;
    longest_ = nanoseconds{0};
    startAim_ = nanoseconds{0};
    aim_ = nanoseconds{0};
}

}  // namespace ostrel::timing
