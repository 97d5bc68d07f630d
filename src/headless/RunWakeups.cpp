// The headless run's wake-ups: a timer aimed at each turn of the second and the engine's signal.
#include "headless/RunWakeups.h"

namespace ostrel::headless {

RunWakeups::RunWakeups(os::UtcClock& clock, os::EventSignal& engineEvents, std::function<void()> wake)
    : clock_(clock), engineEvents_(engineEvents), wake_(std::move(wake)) {
    turn_.setSingleShot(true);
    // A coarse timer may fire up to 5 % of its interval early or late: the turn would slip.
    turn_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&turn_, &QTimer::timeout, [this] { wakeUp(); });
}

RunWakeups::~RunWakeups() { stop(); }

void RunWakeups::start() {
    active_ = true;
    engineEvents_.watch([this] { wakeUp(); });
    armForNextTurn();
}

void RunWakeups::stop() {
    active_ = false;
    turn_.stop();
    engineEvents_.watch({});
}

std::chrono::milliseconds RunWakeups::untilNextTurn(const os::UtcSample& now) {
    constexpr std::int64_t kNanosecondsPerMillisecond = 1'000'000;
    const std::int64_t leftNs = os::UtcSample::kNanosecondsPerSecond - now.nanoseconds;
    const std::int64_t leftMs = (leftNs + kNanosecondsPerMillisecond - 1) / kNanosecondsPerMillisecond;
    return std::chrono::milliseconds{leftMs} + kPastTheTurn;
}

void RunWakeups::wakeUp() {
    ++count_;
    wake_();
    // Aimed afresh each time, the clock may have been stepped since; unless the wake-up stopped it all.
    if (active_)
        armForNextTurn();
}

void RunWakeups::armForNextTurn() { turn_.start(untilNextTurn(clock_.now())); }

}  // namespace ostrel::headless
