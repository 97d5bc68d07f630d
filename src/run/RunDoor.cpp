// Checks a run's options once, for both faces, and builds the engine's.
#include "run/RunDoor.h"

#include "message/MessageTiming.h"
#include "message/TimeSentences.h"
#include "timing/WakeGuard.h"

namespace ostrel::run {
namespace {

// Why the time message cannot go as chosen; otherwise its plan into `plan`.
std::optional<std::string> messageProblem(const settings::PulseSettings& chosen, const timing::EngineOptions& engine,
                                          std::optional<message::MessagePlan>& plan) {
    // Asked before the pulse, since admitRun turns engine.pps off when no port is named: the other
    // way round, a missing port would be told as 1 PPS being off.
    if (chosen.port.empty())
        return "A time message is written on a port's data line: choose a port, or no time message.";
    if (!engine.pps)
        return "A time message follows each second's pulse: turn 1 PPS on, or choose no time message.";
    const std::size_t bytes = message::timeMessageBytes(chosen.timeMessage);
    // The time to keep free of message bytes before the next pulse: the widest wake guard, and
    // with Pre-trig its lead as well.
    const std::chrono::nanoseconds quiet =
        timing::WakeGuard::kMaximum +
        (engine.preTrigger ? std::chrono::nanoseconds{pulse::kPreTriggerLead} : std::chrono::nanoseconds{0});
    if (std::optional<std::string> problem = message::messageTimingProblem(
            {engine.schedule.period, chosen.shape.width, chosen.messageDelay, chosen.baud, bytes, quiet}))
        return problem;
    // Reached only when all three checks pass, so a refusal from here leaves `plan` empty.
    plan = message::MessagePlan{chosen.timeMessage, chosen.baud, chosen.messageDelay,
                                std::chrono::nanoseconds{engine.schedule.offset}.count(),
                                std::chrono::microseconds{engine.schedule.holdAboveError}.count()};
    return std::nullopt;
}

}  // namespace

// The first refusal ends the checks, but the engine's options are filled either way, and a
// loopback refusal comes after the message plan is set: look at `refusal` before using the rest.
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
    // Set after the schedule is copied whole, which would overwrite it.
    engine.schedule.holdUnsynchronized = chosen.holdUnsynchronized != 0;
    // Judged on what will run: without a port, Pre-trig has no pulse to fit.
    admission.refusal = pulse::pulseShapeProblem(chosen.shape, engine.preTrigger);
    if (!admission.refusal)
        admission.refusal = pulse::scheduleProblem(engine.schedule, chosen.shape, engine.preTrigger);
    // Needs the engine's pps, preTrigger and schedule as settled above, not the raw choices.
    if (!admission.refusal && chosen.timeMessage.sentences != message::Sentences::None)
        admission.refusal = messageProblem(chosen, engine, admission.message);
    if (!admission.refusal)
        admission.refusal = pulse::loopbackProblem(chosen.loopback, chosen.shape.lines, port);
    return admission;
}

}  // namespace ostrel::run
