// The options the pulse engine works from: a plain value that the window
// hands over whole whenever one of them changes.
#pragma once

#include "timing/PulseSchedule.h"
#include "timing/PulseShape.h"

namespace ostrel::timing {

struct EngineOptions {
    bool pps = false;          // DTR pulse at each place on the schedule's grid (each turn of the second)
    bool preTrigger = false;   // DTR pulse 50 ms before each edge (x.950)
    bool tick = false;         // tick sound at the turn
    bool beep = false;         // 3 ms beep at the turn
    bool compensate = true;    // aim the completion of the pulse's leading call at the target
    PulseShape shape{};        // width, line(s) and rest level of both kinds of pulse
    PulseSchedule schedule{};  // period, offset, time scale and hold of both kinds of pulse

    bool anyEdgeAction() const { return pps || tick || beep; }
    bool operator==(const EngineOptions&) const = default;
};

}  // namespace ostrel::timing
