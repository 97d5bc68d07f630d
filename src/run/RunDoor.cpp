// Checks a run's options once, for both faces, and builds the engine's.
#include "run/RunDoor.h"

namespace ostrel::run {

RunAdmission admitRun(const settings::PulseSettings& chosen) {
    RunAdmission admission;
    timing::EngineOptions& engine = admission.engine;
    const bool port = !chosen.port.empty();
    engine.pps = port && chosen.pps != 0;
    engine.preTrigger = port && chosen.preTrigger != 0;
    engine.tick = chosen.tick != 0;
    engine.beep = chosen.beep != 0;
    engine.compensate = chosen.compensate != 0;
    engine.shape = chosen.shape;
    engine.schedule = chosen.schedule;
    engine.schedule.holdUnsynchronized = chosen.holdUnsynchronized != 0;
    // Judged on what will run: without a port, Pre-trig has no pulse to fit.
    admission.refusal = timing::pulseShapeProblem(chosen.shape, engine.preTrigger);
    if (!admission.refusal)
        admission.refusal = timing::scheduleProblem(engine.schedule, chosen.shape, engine.preTrigger);
    if (!admission.refusal)
        admission.refusal = timing::loopbackProblem(chosen.loopback, chosen.shape.lines, port);
    return admission;
}

}  // namespace ostrel::run
