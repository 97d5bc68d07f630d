// An engine's clock that runs simulated time and then stands still, for a run
// that ends by itself and is stopped afterwards.
#pragma once

#include <cstdint>

#include "os/UtcClock.h"
#include "support/EngineFakes.h"

namespace ostrel::test {

// Runs as simulated up to `parkNs`, then stands there until the engine is stopped.
class RunThenParkClock : public os::UtcClock {
public:
    RunThenParkClock(std::int64_t startNs, std::int64_t parkNs)
        : simulated_(startNs), parked_(parkNs), parkNs_(parkNs) {}
    os::UtcSample now() override { return parking_ ? parked_.now() : simulated_.now(); }
    void sleepUntil(os::UtcSample wake) override {
        if (!parking_ && wake.totalNanoseconds() < parkNs_)
            return simulated_.sleepUntil(wake);
        parking_ = true;
        parked_.sleepUntil(wake);
    }
    void interruptSleep() override { parked_.interruptSleep(); }
    int parkedSleeps() const { return parked_.sleepsBegun(); }

private:
    SimulatedClock simulated_;
    ParkedClock parked_;
    std::int64_t parkNs_;
    bool parking_ = false;  // the engine's thread only
};

}  // namespace ostrel::test
