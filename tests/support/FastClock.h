// A clock for the engine's own thread that lets seconds pass in microseconds.
#pragma once

#include <cstdint>

#include "os/UtcClock.h"
#include "support/EngineFakes.h"

namespace ostrel::test {

// A clock that runs from 12:00:00.500 a microsecond per reading and sleeps by
// jumping, on the engine's thread only, so that seconds pass in microseconds.
class FastClock : public os::UtcClock {
public:
    os::UtcSample now() override { return os::UtcSample::fromNanoseconds(nowNs_ += 1'000); }
    void sleepUntil(os::UtcSample wake) override {
        if (wake.totalNanoseconds() > nowNs_)
            nowNs_ = wake.totalNanoseconds();
    }
    void interruptSleep() override {}

private:
    std::int64_t nowNs_ = simNs(12, 0, 0, 500);
};

}  // namespace ostrel::test
