// A running estimate of how long a line call takes on the open port, so that
// the engine can enter the call that much early and have it complete on time.
// It learns from every call that costs what the pulse's call costs: the pulse's
// own calls, and calls that set the line to the level it already has.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>

namespace ostrel::timing {

class CallDelayEstimator {
public:
    // The median of the last kWindow calls that are not outliers.
    static constexpr std::size_t kWindow = 60;
    static constexpr std::chrono::nanoseconds kCap = std::chrono::milliseconds{5};
    // A call longer than this many times the shortest call in the window, plus
    // kOutlierSlack, is an outlier (a cold path, a stall): reported and kept out
    // of the estimate. The shortest call is the port's own delay with nothing
    // in its way, so the test holds from the second call on, and then judges
    // the first one too.
    static constexpr int kOutlierFactor = 4;
    static constexpr std::chrono::nanoseconds kOutlierSlack = std::chrono::microseconds{50};
    // This many long calls in a row are no stall but a port that got slower:
    // the window starts again from them.
    static constexpr int kOutliersInARow = 3;
    // Calls the estimate needs before it is in force whole. With fewer, the
    // aim moves from where it stood towards it by the share of the calls
    // beyond the first (one call alone moves nothing), and is never above the
    // shortest call in the window: an aim from little evidence errs late, never early.
    static constexpr std::size_t kCallsToLearn = 8;

    // The aim in force: zero until two calls were seen, never negative, at most kCap.
    std::chrono::nanoseconds estimate() const { return aim_; }
    // Fewer than kCallsToLearn calls stand behind the estimate.
    bool learning() const { return calls_ < kCallsToLearn; }
    // The longest call in the window that is no outlier (the one call, when
    // only one was seen); zero when none was.
    std::chrono::nanoseconds longest() const;

    // One call took `duration`. @return true when it was an outlier, which does
    // not enter the estimate (the last of kOutliersInARow does, with the two before it).
    bool observe(std::chrono::nanoseconds duration);

    // While it learns, the aim moves from `aim`, another estimate of the same
    // delay, instead of from where it stood (and stands there with no call yet).
    void startFrom(std::chrono::nanoseconds aim);

    // A port was (re)opened: its delay is not yet known.
    void reset();

private:
    void update();

    std::array<std::chrono::nanoseconds, kWindow> recent_{};
    std::size_t seen_ = 0;  // calls in the window since it last started, outliers included
    int outliersInARow_ = 0;
    std::size_t calls_ = 0;  // the calls behind the estimate: those in the window that are no outliers
    std::chrono::nanoseconds longest_{0};
    // The aim when the window last started (zero at a new port), which the
    // aim moves from while it learns.
    std::chrono::nanoseconds startAim_{0};
    std::chrono::nanoseconds aim_{0};
};

}  // namespace ostrel::timing
