// One pulse loop on simulated time with a recording line and sound, run from
// a start time until the clock reaches an end time.
#pragma once

#include <string>
#include <vector>

#include "support/EngineFakes.h"
#include "timing/PulseLoop.h"

namespace ostrel::test {

inline constexpr os::PortHandle kLoopPort = 7;

class LoopRig {
public:
    LoopRig(std::int64_t startNs, std::int64_t endNs, os::PortHandle port = kLoopPort)
        : clock(startNs),
          loop({clock, line, sound, priority, kernelClock}, port, "COM4", [this](const timing::EngineEvent& event) {
              events.push_back(event);
              stepsBefore.push_back(clock.jumpsDone());
          }) {
        line.simulated = &clock;
        clock.endNs = endNs;
        clock.onEnd = [this] { loop.requestStop(); };
    }

    os::PortHandle run(const timing::EngineOptions& options) {
        loop.setOptions(options);
        loop.arm(options);
        return loop.run();
    }

    std::vector<timing::EngineEventKind> kinds() const {
        std::vector<timing::EngineEventKind> all;
        for (const timing::EngineEvent& event : events)
            all.push_back(event.kind);
        return all;
    }

    std::vector<std::string> trace;
    SimulatedClock clock;
    RecordingLine line{clock, trace};
    RecordingSound sound{clock, trace};
    FakePriority priority;
    ScriptedKernelClock kernelClock;
    std::vector<timing::EngineEvent> events;
    // Per event: the clock's jumps already made when it was published (which
    // 23:59:59 it is in, across an inserted leap second).
    std::vector<std::size_t> stepsBefore;
    timing::PulseLoop loop;
};

}  // namespace ostrel::test
