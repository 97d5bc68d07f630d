// A UTC clock that reads what the test set and counts its readings; sleeps return at once.
#pragma once

#include <atomic>
#include <cstdint>

#include "os/UtcClock.h"

namespace ostrel::test {

class FixedClock : public os::UtcClock {
public:
    explicit FixedClock(std::int64_t atNs) : atNs(atNs) {}
    os::UtcSample now() override {
        readings.fetch_add(1, std::memory_order_relaxed);
        return os::UtcSample::fromNanoseconds(atNs);
    }
    void sleepUntil(os::UtcSample) override {}
    void interruptSleep() override {}

    std::int64_t atNs;  // set by the test while no other thread reads it
    std::atomic<long> readings{0};
};

}  // namespace ostrel::test
