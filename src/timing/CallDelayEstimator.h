// A running estimate of how long the DTR-low call takes on the open port, so
// that the engine can enter it that much early and have it complete on time.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>

namespace ostrel::timing {

class CallDelayEstimator {
public:
    // The median of the last kWindow calls.
    static constexpr std::size_t kWindow = 60;
    static constexpr std::chrono::nanoseconds kCap = std::chrono::milliseconds{5};
    // A call longer than this many times the estimate, plus kOutlierSlack, is
    // reported and kept out of the estimate, so that one stall cannot move it.
    static constexpr int kOutlierFactor = 4;
    static constexpr std::chrono::nanoseconds kOutlierSlack = std::chrono::microseconds{50};
    // Calls seen before outliers are told apart: the first few set the scale.
    static constexpr std::size_t kWarmUp = 5;
    // This many long calls in a row are no stall but a port that got slower:
    // they enter the estimate again.
    static constexpr int kOutliersInARow = 3;

    // The estimate in force: zero until a call was seen, never negative, at most kCap.
    std::chrono::nanoseconds estimate() const { return estimate_; }

    // One DTR-low call took `duration`. @return true when it was an outlier,
    // which does not enter the estimate.
    bool observe(std::chrono::nanoseconds duration);

    // A port was (re)opened: its delay is not yet known.
    void reset();

private:
    std::array<std::chrono::nanoseconds, kWindow> recent_{};
    std::size_t seen_ = 0;
    int outliersInARow_ = 0;
    std::chrono::nanoseconds estimate_{0};
};

}  // namespace ostrel::timing
