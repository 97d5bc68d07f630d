// The pulse on the wire: the call that leaves the rest level, the width, the
// call back to rest, and the event that reports them.
#include "timing/PulseLoop.h"

namespace ostrel::timing {
namespace {

using os::UtcSample;

int moveLines(os::SerialLine& line, os::PortHandle port, const pulse::PulseShape& shape, bool toRest) {
    const bool assert = (shape.rest == pulse::PulseRest::Asserted) == toRest;
    return assert ? line.assertLines(port, shape.lines) : line.deassertLines(port, shape.lines);
}

}  // namespace

PulseLoop::LeadingCall PulseLoop::leadingCall(const pulse::PulseShape& shape) {
    const int error = moveLines(services_.line, port_, shape, false);
    return {services_.clock.now(), error};
}

// An instant pulse is today's pair of calls back to back. A longer one ends
// when the trailing call completes the width after the leading one did: with
// compensation it is entered early by the estimate of its own delay, timed as
// the leading call's is, from the look at the clock that ended its spin: after
// a long width the way from there into the call is cold, as no rest call's is.
void PulseLoop::endPulse(const Target& target, const EngineOptions& options, const UtcSample& sample,
                         const LeadingCall& leading) {
    const std::int64_t estimateNs = target.targetNs - target.aimNs;
    const bool learning = options.compensate && estimateLearning(options);
    const std::int64_t widthNs = std::chrono::nanoseconds{options.shape.width}.count();
    const std::int64_t leadingDoneNs = leading.done.totalNanoseconds();
    std::int64_t trailingEntryNs = leadingDoneNs;
    bool widthCut = false;
    if (widthNs > 0) {
        const std::int64_t trailingEstimateNs =
            options.compensate ? std::chrono::nanoseconds{trailingDelay_.estimate()}.count() : 0;
        // A lost port is put back at once: nothing is left to wait for.
        UtcSample aimMet = services_.clock.now();
        if (!os::isPortGoneError(leading.error))
            widthCut = !waitForTrailingAim(leadingDoneNs + widthNs - trailingEstimateNs, options.shape.width, aimMet);
        trailingEntryNs = aimMet.totalNanoseconds();
    }
    const int trailingError = moveLines(services_.line, port_, options.shape, true);
    const UtcSample trailingDone = services_.clock.now();
    if (widthNs > 0 && trailingError == 0 && !widthCut)
        trailingDelay_.observe(std::chrono::nanoseconds{trailingDone.totalNanoseconds() - trailingEntryNs});

    EngineEvent event;
    event.kind = target.kind;
    event.target = UtcSample::fromNanoseconds(target.targetNs);
    event.fired = sample;
    event.lineSent = true;
    event.trailingCallUtcNs = trailingEntryNs;
    event.entryLatenessNs = sample.totalNanoseconds() - target.targetNs;
    event.leadingCallNs = leadingDoneNs - sample.totalNanoseconds();
    event.ioctlNs = widthNs > 0 ? event.leadingCallNs + (trailingDone.totalNanoseconds() - trailingEntryNs)
                                : trailingDone.totalNanoseconds() - sample.totalNanoseconds();
    event.setWidthNs = widthNs;
    event.widthNs = trailingDone.totalNanoseconds() - leadingDoneNs;
    event.widthCut = widthCut;
    event.estimateNs = options.compensate ? estimateNs : 0;
    event.estimateLearning = learning;
    event.error = leading.error != 0 ? leading.error : trailingError;
    if (event.error == 0)
        event.callOutlier = delay_.observe(std::chrono::nanoseconds{event.leadingCallNs});
    publish_(event);

    if (os::isPortGoneError(event.error))
        losePort(trailingDone, event.error);
}

bool PulseLoop::waitForTrailingAim(std::int64_t aimNs, std::chrono::nanoseconds width, UtcSample& sample) {
    std::int64_t nowNs = sample.totalNanoseconds();
    const std::int64_t wakeNs = aimNs - std::chrono::nanoseconds{guard_.forWidth(width)}.count();
    bool observed = false;
    while (nowNs < wakeNs && !stopRequested()) {
        services_.clock.sleepUntil(UtcSample::fromNanoseconds(wakeNs));
        const std::int64_t wokeNs = services_.clock.now().totalNanoseconds();
        if (wokeNs < nowNs)
            return false;  // the clock stepped back: the width can no longer be measured on it
        // A wake-up of this thread like any other: the guard learns from it too.
        if (!observed && wokeNs >= wakeNs)
            guard_.observe(std::chrono::nanoseconds{wokeNs - wakeNs});
        observed = true;
        nowNs = wokeNs;
    }
    sample = UtcSample::fromNanoseconds(nowNs);
    return spinTo(aimNs, sample);  // no rest call here: the line is away from rest for the width
}

void PulseLoop::keepLinesAtRest(const pulse::PulseShape& shape, const UtcSample& now) {
    if (port_ == os::INVALID_HANDLE_VALUE || (shape.lines == restLines_ && shape.rest == restLevel_))
        return;
    const int error = moveLines(services_.line, port_, shape, true);
    if (os::isPortGoneError(error)) {
        losePort(now, error);
        return;
    }
    restLines_ = shape.lines;
    restLevel_ = shape.rest;
}

void PulseLoop::losePort(const UtcSample& now, int error) {
    services_.line.close(port_);
    port_ = os::INVALID_HANDLE_VALUE;
    trailingDelay_.reset();  // the port that comes back has a delay of its own
    portLost_ = true;
    portLostError_ = error;
    nextReopenNs_ = (now.seconds + 1) * UtcSample::kNanosecondsPerSecond;
    publishPortEvent(EngineEventKind::PortLost, now, error);
}

}  // namespace ostrel::timing
