// The pulse engine's loop: sleep, spin, fire, and look after a lost port.
#include "timing/PulseLoop.h"

#include <algorithm>
#include <cerrno>

namespace ostrel::timing {
namespace {

using os::UtcSample;
using std::chrono::nanoseconds;

constexpr std::int64_t kSecondNs = UtcSample::kNanosecondsPerSecond;
constexpr std::int64_t ns(nanoseconds value) { return value.count(); }

// Option bits, so that the whole set changes in one atomic store: five flags,
// the lines at bit 8, the rest level at bit 10, the width in ms from bit 16.
constexpr std::uint64_t kPps = 1, kPreTrigger = 2, kTick = 4, kBeep = 8, kCompensate = 16;
constexpr int kLinesShift = 8, kRestShift = 10, kWidthShift = 16;
constexpr std::uint64_t kLinesMask = 3, kRestMask = 1, kWidthMask = 0xFFFF;

}  // namespace

PulseLoop::PulseLoop(timing::EngineServices services, os::PortHandle port, std::string portName, Publish publish)
    : services_(services), port_(port), portName_(std::move(portName)), publish_(std::move(publish)) {}

void PulseLoop::setOptions(const EngineOptions& options) {
    const std::chrono::milliseconds widthLimit = options.preTrigger ? kMaxPulseWidthWithPreTrigger : kMaxPulseWidth;
    const auto width =
        static_cast<std::uint64_t>(std::clamp(options.shape.width, std::chrono::milliseconds{0}, widthLimit).count());
    const std::uint64_t bits = (options.pps ? kPps : 0) | (options.preTrigger ? kPreTrigger : 0) |
                               (options.tick ? kTick : 0) | (options.beep ? kBeep : 0) |
                               (options.compensate ? kCompensate : 0) |
                               static_cast<std::uint64_t>(options.shape.lines) << kLinesShift |
                               static_cast<std::uint64_t>(options.shape.rest) << kRestShift | width << kWidthShift;
    options_.store(bits, std::memory_order_relaxed);
}

EngineOptions PulseLoop::options() const {
    const std::uint64_t bits = options_.load(std::memory_order_relaxed);
    EngineOptions options{(bits & kPps) != 0, (bits & kPreTrigger) != 0, (bits & kTick) != 0, (bits & kBeep) != 0,
                          (bits & kCompensate) != 0};
    options.shape.lines = static_cast<os::ModemLines>(bits >> kLinesShift & kLinesMask);
    options.shape.rest = static_cast<PulseRest>(bits >> kRestShift & kRestMask);
    options.shape.width = std::chrono::milliseconds{bits >> kWidthShift & kWidthMask};
    return options;
}

os::PortHandle PulseLoop::run() {
    const UtcSample start = services_.clock.now();
    lastReadingNs_ = start.totalNanoseconds();
    markPastTurnsDone(start);

    while (!stopRequested()) {
        const EngineOptions options = this->options();
        const UtcSample now = services_.clock.now();
        if (now.totalNanoseconds() < lastReadingNs_)
            onClockSteppedBack(now);
        lastReadingNs_ = now.totalNanoseconds();
        passTurnsOfIdleOptions(options, now);
        keepLinesAtRest(options.shape, now);

        Target target{};
        if (!nextTarget(options, now, target)) {
            // Nothing to fire: look again at the next turn, or when the options change.
            services_.clock.sleepUntil({now.seconds + 1, 0});
            continue;
        }
        const std::int64_t wakeNs = target.aimNs - ns(guard_.current());
        if (wakeNs > lastReadingNs_) {
            services_.clock.sleepUntil(UtcSample::fromNanoseconds(wakeNs));
            const std::int64_t wokeNs = services_.clock.now().totalNanoseconds();
            if (wokeNs >= wakeNs)  // not cut short by an interruption or a step of the clock
                guard_.observe(nanoseconds{wokeNs - wakeNs});
            continue;  // plan again: the options, the clock or the stop flag may have changed
        }
        UtcSample sample = now;
        if (!spinTo(target.aimNs, sample))
            continue;
        lastReadingNs_ = sample.totalNanoseconds();
        fire(target, options, sample);
        // Right after a target, where an open that takes its time delays no pulse.
        if (portLost_ && lastReadingNs_ >= nextReopenNs_)
            tryReopen(services_.clock.now());
    }
    return port_;
}

// The first pulse is at the first target still to come, never at one already past.
void PulseLoop::markPastTurnsDone(const UtcSample& now) {
    edgeDoneSecond_ = now.seconds;
    preDoneSecond_ = now.nanoseconds >= ns(kPreTriggerOffset) ? now.seconds : now.seconds - 1;
}

void PulseLoop::passTurnsOfIdleOptions(const EngineOptions& options, const UtcSample& now) {
    if (!options.pps)
        edgeDoneSecond_ = std::max(edgeDoneSecond_, now.seconds);
    if (!options.preTrigger && now.nanoseconds >= ns(kPreTriggerOffset))
        preDoneSecond_ = std::max(preDoneSecond_, now.seconds);
}

bool PulseLoop::nextTarget(const EngineOptions& options, const UtcSample& now, Target& target) const {
    const std::int64_t early = options.compensate && port_ != os::INVALID_HANDLE_VALUE ? ns(delay_.estimate()) : 0;
    bool found = false;
    // The sound's own thread plays the tick and the beep: only a line to drive makes a target here.
    if (options.pps) {
        // This second's edge until it has fired or been missed; then the next turn.
        const std::int64_t second = std::max(now.seconds, edgeDoneSecond_ + 1);
        const std::int64_t targetNs = second * kSecondNs;
        target = {EngineEventKind::EdgePulse, second, targetNs, targetNs - early, targetNs + ns(kEdgeWindow)};
        found = true;
    }
    if (options.preTrigger) {
        // The previous second's pre-trigger is still owed until this turn: a
        // wake-up past it reports it missed.
        const std::int64_t second = std::max(now.seconds - 1, preDoneSecond_ + 1);
        const std::int64_t targetNs = second * kSecondNs + ns(kPreTriggerOffset);
        const Target pre{EngineEventKind::PreTriggerPulse, second, targetNs, targetNs - early,
                         (second + 1) * kSecondNs};
        if (!found || pre.aimNs < target.aimNs)
            target = pre;
        found = true;
    }
    return found;
}

// A small step back must not fire a second again, so the latches stay; a step
// of more than a second starts afresh, as at Start. An inserted leap second
// repeats a second label that deserves pulses of its own (23:59:60 reads as a
// second 23:59:59).
void PulseLoop::onClockSteppedBack(const UtcSample& now) {
    nextReopenNs_ = std::min(nextReopenNs_, now.totalNanoseconds() + ns(kReopenInterval));
    if (lastReadingNs_ - now.totalNanoseconds() > kSecondNs) {
        markPastTurnsDone(now);
        return;
    }
    if (!now.isLastSecondOfDay())
        return;
    const os::KernelClockState state = services_.kernelClock.read();
    if (state.leap == os::KernelClockState::Leap::InProgress || state.leap == os::KernelClockState::Leap::InsertArmed) {
        edgeDoneSecond_ = now.seconds - 1;
        preDoneSecond_ = now.seconds - 1;
    }
}

bool PulseLoop::spinTo(std::int64_t aimNs, UtcSample& sample) {
    const bool warm = port_ != os::INVALID_HANDLE_VALUE;
    std::int64_t lastProbeNs = 0;
    std::int64_t nowNs = sample.totalNanoseconds();
    while (nowNs < aimNs) {
        if (stopRequested())
            return false;
        if (warm && aimNs - nowNs > ns(kWarmQuietZone) && nowNs - lastProbeNs >= ns(kWarmInterval)) {
            services_.line.probeLines(port_);
            lastProbeNs = nowNs;
        }
        const UtcSample next = services_.clock.now();
        if (next.totalNanoseconds() < nowNs)
            return false;  // the clock stepped back: plan again
        sample = next;
        nowNs = next.totalNanoseconds();
    }
    return true;
}

void PulseLoop::fire(const Target& target, const EngineOptions& options, const UtcSample& sample) {
    const bool edge = target.kind == EngineEventKind::EdgePulse;
    (edge ? edgeDoneSecond_ : preDoneSecond_) = target.second;
    const bool dtrWanted = (edge ? options.pps : options.preTrigger) && port_ != os::INVALID_HANDLE_VALUE;

    if (sample.totalNanoseconds() >= target.windowEndNs) {
        // Woke too late for this turn: its window has closed and nothing fires for it.
        if (dtrWanted) {
            EngineEvent missed;
            missed.kind = edge ? EngineEventKind::EdgeMissed : EngineEventKind::PreTriggerMissed;
            missed.target = UtcSample::fromNanoseconds(target.targetNs);
            missed.fired = sample;
            publish_(missed);
        }
        return;
    }
    // The tick and the beep are not played from here: the sound's own thread
    // writes them ahead, aimed at the turn (PulseEngine chooses them), so
    // nothing but the pulse's own calls stands between its two edges.
    if (!dtrWanted)
        return;
    const LeadingCall leading = leadingCall(options.shape);
    endPulse(target, options, sample, leading);
}

void PulseLoop::tryReopen(const UtcSample& now) {
    nextReopenNs_ = (now.seconds + 1) * kSecondNs;
    const os::PortOpenResult opened = services_.line.openAndAssert(portName_);
    if (opened.handle == os::INVALID_HANDLE_VALUE) {
        publishPortEvent(EngineEventKind::PortReopenFailed, now, opened.error);
        return;
    }
    port_ = opened.handle;
    portLost_ = false;
    restLines_ = os::ModemLines::Dtr;  // as opened: DTR asserted
    restLevel_ = PulseRest::Asserted;
    delay_.reset();  // a new device, or the same one plugged in again: its delay is not known yet
    publishPortEvent(EngineEventKind::PortBack, now, 0);
}

void PulseLoop::publishPortEvent(EngineEventKind kind, const UtcSample& now, int error) {
    EngineEvent event;
    event.kind = kind;
    event.target = now;
    event.fired = now;
    event.error = error;
    publish_(event);
}

}  // namespace ostrel::timing
