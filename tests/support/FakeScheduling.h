// The kernel's scheduling calls as a test scripts them, each request logged.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "os/linux/scheduling/ThreadScheduling.h"
#include "support/RealtimeKitStandIn.h"

namespace ostrel::test {

// The highest real-time priority the scripted kernel has.
constexpr int kKernelHighest = 99;

// What the kernel grants in a case, with each request logged.
struct Kernel {
    bool grantsFifo = false;
    bool capsRtTime = true;
    std::optional<int> niceTaken;
};

class FakeScheduling : public os::linux_priority::ThreadScheduling {
public:
    FakeScheduling(Kernel kernel, CallLog& log) : kernel_(kernel), log_(log) {}
    int highestRealTimePriority() override { return kKernelHighest; }
    int takeRealTime(int below) override {
        log_.add(below == 0 ? "takeRealTime" : "takeRealTime below " + std::to_string(below));
        return kernel_.grantsFifo ? kKernelHighest - below : 0;
    }
    bool capRealTimeCpu(std::chrono::microseconds ceiling) override {
        log_.add("capRealTimeCpu " + std::to_string(ceiling.count()));
        return kernel_.capsRtTime;
    }
    std::optional<int> takeLowestNice() override {
        log_.add("takeLowestNice");
        return kernel_.niceTaken;
    }

private:
    Kernel kernel_;
    CallLog& log_;
};

}  // namespace ostrel::test
