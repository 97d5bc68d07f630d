// The options the pulse engine works from: a plain value that the window
// hands over whole whenever one of them changes.
#pragma once

#include <cstdint>
#include <optional>

#include "os/UtcSample.h"
#include "pulse/PulseSchedule.h"
#include "pulse/PulseShape.h"

namespace ostrel::timing {

struct EngineOptions {
    bool pps = false;                 // a pulse on the line(s) at each place on the schedule's grid
    bool preTrigger = false;          // a pulse on the line(s) 50 ms before each edge
    bool tick = false;                // tick sound at the turn
    bool beep = false;                // 3 ms beep at the turn
    bool compensate = true;           // aim the completion of the pulse's leading call at the target
    pulse::PulseShape shape{};        // width, line(s) and rest level of both kinds of pulse
    pulse::PulseSchedule schedule{};  // period, offset, time scale and hold of both kinds of pulse
    // Fixed at Start, not changed by later options: the first edge is at the
    // first place on the grid at or after `startAt`, and after `count` edges
    // (sent, missed or held; 0 for no end) the engine reports ScheduleDone.
    std::optional<os::UtcSample> startAt{};
    std::uint64_t count = 0;

    bool anyEdgeAction() const { return pps || tick || beep; }
    bool operator==(const EngineOptions&) const = default;
};

}  // namespace ostrel::timing
