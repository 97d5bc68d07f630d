// The scheduler's process-scope latches, readable for checks.
#pragma once

namespace ostrel::timing {

struct SchedulerLatches {
    bool spinning;   // inside a spin window, priority raised by the scheduler
    bool edgeDone;   // the second-edge actions fired in this second
    bool preDone;    // the pre-trigger fired in this second
};

SchedulerLatches schedulerLatches();

}  // namespace ostrel::timing
