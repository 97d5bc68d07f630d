// How long before a target the pulse engine wakes up to poll the clock: kept
// above the worst wake-up lateness it has seen recently, with a margin.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>

namespace ostrel::timing {

class WakeGuard {
public:
    static constexpr std::chrono::nanoseconds kInitial = std::chrono::milliseconds{2};
    static constexpr std::chrono::nanoseconds kMinimum = std::chrono::milliseconds{1};
    static constexpr std::chrono::nanoseconds kMaximum = std::chrono::milliseconds{10};
    // Wake-ups remembered: about half a minute with four sleeps a second (two
    // pulses, each with a width)...
    static constexpr std::size_t kHistory = 128;
    // ...and how many it takes before the guard leaves kInitial.
    static constexpr std::size_t kWakeUpsToTrust = 64;
    // On a schedule faster than a pulse a second the floor shrinks with the
    // period, to this share of it (0.5 %), so that the spins of many pulses a
    // second cost about what one a second does; never below kShortestMinimum.
    static constexpr int kPeriodsPerMinimum = 200;
    static constexpr std::chrono::nanoseconds kShortestMinimum = std::chrono::microseconds{100};
    // Nor above this share of it (0.8 %): a machine whose wake-ups now and
    // then come a millisecond late would otherwise keep the guard, and the spin
    // before every pulse, that long for the whole history; such a wake-up then
    // delays its one pulse instead. At a second and above the ceiling is kMaximum.
    static constexpr int kPeriodsPerMaximum = 125;

    // The guard before a target that follows a sleep of a whole second or
    // more, or of a period fitted.
    std::chrono::nanoseconds current() const { return guard_; }
    // The guard before the end of a pulse `width` long, after the call that
    // began it: its floor is that share of the width that current()'s is of a
    // period (the same recent worst wake-up, the same margin, never above
    // current()), and it is current() until the wake-ups seen are trusted.
    std::chrono::nanoseconds forWidth(std::chrono::nanoseconds width) const;

    // One wake-up `lateness` after the time asked for. A wake-up later than
    // kMaximum is beyond any guard allowed (a host that paused the machine,
    // say): it is left out, so that it cannot hold the guard, and the CPU it
    // spins, at the maximum for no gain.
    void observe(std::chrono::nanoseconds lateness);

    // The targets now come `period` apart: sets the floor and the ceiling for
    // it (kMinimum and kMaximum at a second and above). The history stays.
    void fitPeriod(std::chrono::nanoseconds period);

private:
    void update();

    std::array<std::chrono::nanoseconds, kHistory> history_{};
    std::size_t seen_ = 0;
    std::chrono::nanoseconds minimum_ = kMinimum;
    std::chrono::nanoseconds maximum_ = kMaximum;
    std::chrono::nanoseconds wanted_ = kInitial;  // from the history alone
    std::chrono::nanoseconds guard_ = kInitial;
};

}  // namespace ostrel::timing
