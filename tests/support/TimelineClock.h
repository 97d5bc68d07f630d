// A clock that follows a script of what happens, in the order it happens,
// each at a reading of the clock, which may go back (an inserted leap second):
// a sleep ends at the next event that wakes it, or at its wake-up time plus
// `wakeLatenessNs`. One thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "os/UtcClock.h"

namespace ostrel::test {

class TimelineClock : public os::UtcClock {
public:
    struct Event {
        std::int64_t atNs;                       // the clock's reading when it happens
        std::function<void()> run;               // may be empty
        std::optional<std::int64_t> stepToNs{};  // the clock is set to this reading there
        bool wakes = true;                       // ends a sleep, as a wake-up from another thread does
    };

    explicit TimelineClock(std::int64_t startNs) : nowNs_(startNs) {}

    std::deque<Event> events;  // in the order they happen
    std::int64_t wakeLatenessNs = 50'000;
    std::deque<std::int64_t> nextWakeLatenessNs;  // for the sleeps to come, in order; then wakeLatenessNs
    std::int64_t stepNs = 1'000;                  // between two readings

    std::int64_t peekNs() const { return nowNs_; }
    // Moves the clock on, as a call that takes time does.
    void advance(std::int64_t ns) { nowNs_ += ns; }

    os::UtcSample now() override {
        const os::UtcSample reading = os::UtcSample::fromNanoseconds(nowNs_);
        nowNs_ += stepNs;
        return reading;
    }

    void sleepUntil(os::UtcSample wake) override {
        std::int64_t lateness = wakeLatenessNs;
        if (!nextWakeLatenessNs.empty()) {
            lateness = nextWakeLatenessNs.front();
            nextWakeLatenessNs.pop_front();
        }
        // An absolute sleep: a step of the clock moves the wake-up with it.
        while (!events.empty() && events.front().atNs <= wake.totalNanoseconds() + lateness) {
            Event event = std::move(events.front());
            events.pop_front();
            nowNs_ = event.stepToNs.value_or(event.atNs);
            if (event.run)
                event.run();
            if (event.wakes)
                return;
        }
        if (nowNs_ < wake.totalNanoseconds() + lateness)
            nowNs_ = wake.totalNanoseconds() + lateness;
    }

    void interruptSleep() override {}

private:
    std::int64_t nowNs_;
};

}  // namespace ostrel::test
