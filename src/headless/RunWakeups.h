// When the headless run wakes: just past each turn of the UTC second, and
// whenever the engine has news; never on a fixed poll.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include <QTimer>

#include "os/EventSignal.h"
#include "os/UtcClock.h"

namespace ostrel::headless {

class RunWakeups {
public:
    // How far past the turn the wake-up is aimed, so that the reading taken
    // then is in the new second even when the timer is a little early.
    static constexpr std::chrono::milliseconds kPastTheTurn{1};

    // `wake` runs on the calling thread's event loop at each wake-up.
    RunWakeups(os::UtcClock& clock, os::EventSignal& engineEvents, std::function<void()> wake);
    ~RunWakeups();
    RunWakeups(const RunWakeups&) = delete;
    RunWakeups& operator=(const RunWakeups&) = delete;

    // Arms the wake-up at the next turn and hears the engine's events.
    void start();
    // Neither wakes any more.
    void stop();

    // Wake-ups since construction, of both kinds.
    std::uint64_t count() const { return count_; }

    // The wait from `now` until kPastTheTurn past the next turn of the second.
    static std::chrono::milliseconds untilNextTurn(const os::UtcSample& now);

private:
    void wakeUp();
    void armForNextTurn();

    os::UtcClock& clock_;
    os::EventSignal& engineEvents_;
    std::function<void()> wake_;
    QTimer turn_;
    std::uint64_t count_ = 0;
    bool active_ = false;
};

}  // namespace ostrel::headless
