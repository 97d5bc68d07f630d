// The pulse engine's loop: sleep, spin, fire, and look after a lost port.
#include "timing/PulseLoop.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <type_traits>

namespace ostrel::timing {
namespace {

using os::UtcSample;
using std::chrono::nanoseconds;

constexpr std::int64_t kSecondNs = UtcSample::kNanosecondsPerSecond;
constexpr std::int64_t ns(nanoseconds value) { return value.count(); }
constexpr std::int64_t kLeadNs = ns(pulse::kPreTriggerLead);
// The options cross to the pulse thread as a copy: one that never allocates.
static_assert(std::is_trivially_copyable_v<EngineOptions>);

std::chrono::milliseconds knownPeriod(std::chrono::milliseconds period) {
    const bool known =
        std::find(pulse::kPulsePeriods.begin(), pulse::kPulsePeriods.end(), period) != pulse::kPulsePeriods.end();
    return known ? period : std::chrono::seconds{1};
}

bool sameGrid(const pulse::PulseSchedule& a, const pulse::PulseSchedule& b) {
    return a.period == b.period && a.offset == b.offset && a.scale == b.scale;
}

}  // namespace

PulseLoop::PulseLoop(timing::EngineServices services, os::PortHandle port, std::string portName, Publish publish)
    : services_(services), port_(port), portName_(std::move(portName)), publish_(std::move(publish)) {}

void PulseLoop::setOptions(const EngineOptions& options) {
    using std::chrono::microseconds;
    using std::chrono::milliseconds;
    EngineOptions fitted = options;
    pulse::PulseSchedule& schedule = fitted.schedule;
    schedule.period = knownPeriod(schedule.period);
    const milliseconds widthLimit =
        std::min(options.preTrigger ? pulse::kMaxPulseWidthWithPreTrigger : pulse::kMaxPulseWidth,
                 pulse::maxPulseWidthFor(schedule.period));
    fitted.shape.width = std::clamp(options.shape.width, milliseconds{0}, widthLimit);
    // Less than half the period, and no more than the largest offset.
    const microseconds offsetLimit = std::min<microseconds>(
        pulse::kMaxPulseOffset, std::chrono::duration_cast<microseconds>(schedule.period) / 2 - microseconds{1});
    schedule.offset = std::clamp(schedule.offset, -offsetLimit, offsetLimit);
    schedule.holdAboveError = std::clamp(schedule.holdAboveError, milliseconds{1}, pulse::kMaxHoldAboveError);
    const std::lock_guard writers(publishing_);
    options_.publish(fitted);
}

void PulseLoop::arm(const EngineOptions& options) {
    startAtNs_ = options.startAt ? options.startAt->totalNanoseconds() : 0;
    edgesLeft_ = options.count > 0 ? std::optional(options.count) : std::nullopt;
}

os::PortHandle PulseLoop::run() {
    const UtcSample start = services_.clock.now();
    lastReadingNs_ = start.totalNanoseconds();
    followGrid(options_.take(), start);

    while (!stopRequested()) {
        // Once per pass, before any wait: the options stay as they are through the spin and the pulse.
        const EngineOptions options = options_.take();
        const UtcSample now = services_.clock.now();
        if (now.totalNanoseconds() < lastReadingNs_)
            onClockSteppedBack(now);
        lastReadingNs_ = now.totalNanoseconds();
        followGrid(options, now);
        passTurnsOfIdleOptions(options, now);
        keepLinesAtRest(options.shape, now);

        Target target{};
        if (!nextTarget(options, now, target)) {
            // Nothing to fire: look again at the next turn, or when the options change.
            services_.clock.sleepUntil({now.seconds + 1, 0});
            continue;
        }
        const std::int64_t midnightNs = (now.seconds + 1) * kSecondNs;
        if (insertionAhead_ && target.aimNs >= now.seconds * kSecondNs && target.aimNs < midnightNs) {
            // Midnight's place, due before it, leaves at its SI instant: in the
            // repeated 23:59:59, which the step back at this second's end replays.
            services_.clock.sleepUntil(UtcSample::fromNanoseconds(midnightNs - 1));
            continue;
        }
        // A still unlearnt estimate gets a longer spin, whose rest calls teach it before the target.
        const bool learn = options.compensate && port_ != os::INVALID_HANDLE_VALUE && !restCallsRefused_;
        const std::int64_t learningLeadNs = learn && restDelay_.learning() ? ns(kLearningLead) : 0;
        const std::int64_t wakeNs = target.aimNs - ns(guard_.current()) - learningLeadNs;
        if (wakeNs > lastReadingNs_) {
            services_.clock.sleepUntil(UtcSample::fromNanoseconds(wakeNs));
            const std::int64_t wokeNs = services_.clock.now().totalNanoseconds();
            if (wokeNs >= wakeNs)  // not cut short by an interruption or a step of the clock
                guard_.observe(nanoseconds{wokeNs - wakeNs});
            continue;  // plan again: the options, the clock or the stop flag may have changed
        }
        if (holding_) {
            hold(target, options, now);
            continue;
        }
        UtcSample sample = now;
        const RestCalls restCalls{options.shape, target.targetNs};
        if (!spinTo(target.aimNs, sample, learn ? &restCalls : nullptr))
            continue;
        lastReadingNs_ = sample.totalNanoseconds();
        fire(target, options, sample);
        countEdge(target, sample);
        // Right after a target, where an open that takes its time delays no pulse.
        if (portLost_ && lastReadingNs_ >= nextReopenNs_)
            tryReopen(services_.clock.now());
    }
    publishUnsent(services_.clock.now());
    return port_;
}

void PulseLoop::followGrid(const EngineOptions& options, const UtcSample& now) {
    const pulse::PulseSchedule& schedule = options.schedule;
    holding_ = false;
    // On a schedule slower than a pulse a second, midnight's place is the only
    // one that the offset or the pre-trigger's lead can bring into 23:59:59.
    const bool beforeMidnight =
        schedule.scale == pulse::TimeScale::Utc && schedule.period > std::chrono::seconds{1} && now.isLastSecondOfDay();
    insertionAhead_ = false;
    if (schedule.scale != pulse::TimeScale::Utc || schedule.holdUnsynchronized || beforeMidnight) {
        const os::KernelClockState state = services_.kernelClock.read();
        taiOffsetSeconds_ = state.taiOffsetSeconds;
        holding_ = pulse::holdsPulses(schedule, state);
        insertionAhead_ = beforeMidnight && state.leap == os::KernelClockState::Leap::InsertArmed;
    }
    // The TAI offset moves only at a leap second, when UTC repeats or skips a
    // second: TAI's and GPS's places on the grid go on as they were.
    grid_ = pulse::PulseGrid::of(schedule, taiOffsetSeconds_);
    if (gridSchedule_ && sameGrid(*gridSchedule_, schedule))
        return;
    gridSchedule_ = schedule;
    guard_.fitPeriod(schedule.period);
    markPastTurnsDone(now);
}

// The first pulse is at the first target still to come, never at one already
// past, nor before the armed start (PulseGrid::firstSlotFrom).
void PulseLoop::markPastTurnsDone(const UtcSample& now) {
    const std::int64_t beforeStart = grid_.firstSlotFrom(startAtNs_) - 1;
    edgeDoneSlot_ = std::max(grid_.slotAt(now.totalNanoseconds()), beforeStart);
    preDoneSlot_ = std::max(grid_.slotAt(now.totalNanoseconds() + kLeadNs), beforeStart);
}

// The sound's own thread plays the tick and the beep: only a line to drive makes
// the edge's places, or a count, which counts its places with the sounds alone too.
bool PulseLoop::edgePlaces(const EngineOptions& options) const {
    return options.pps || (edgesLeft_.has_value() && options.anyEdgeAction());
}

void PulseLoop::passTurnsOfIdleOptions(const EngineOptions& options, const UtcSample& now) {
    if (!edgePlaces(options))
        edgeDoneSlot_ = std::max(edgeDoneSlot_, grid_.slotAt(now.totalNanoseconds()));
    if (!options.preTrigger)
        preDoneSlot_ = std::max(preDoneSlot_, grid_.slotAt(now.totalNanoseconds() + kLeadNs));
}

bool PulseLoop::nextTarget(const EngineOptions& options, const UtcSample& now, Target& target) const {
    const std::int64_t early = options.compensate && port_ != os::INVALID_HANDLE_VALUE ? ns(delay_.estimate()) : 0;
    const std::int64_t currentSlot = grid_.slotAt(now.totalNanoseconds());
    // With a count, the last place whose pulses may leave.
    const std::int64_t lastSlot =
        edgesLeft_ ? edgeDoneSlot_ + static_cast<std::int64_t>(*edgesLeft_) : std::numeric_limits<std::int64_t>::max();
    bool found = false;
    if (edgesLeft_ == 0u)
        return false;
    if (edgePlaces(options)) {
        // This slot's edge until it has fired or been missed; then the next one.
        const std::int64_t slot = std::max(currentSlot, edgeDoneSlot_ + 1);
        const std::int64_t targetNs = grid_.targetNs(slot);
        const std::int64_t windowNs = std::min(ns(kEdgeWindow), grid_.periodNs / 2);
        target = {EngineEventKind::EdgePulse, slot, edgeDoneSlot_ + 1, targetNs, targetNs - early, targetNs + windowNs};
        found = true;
    }
    if (options.preTrigger) {
        // The pre-trigger of the slot just reached is still owed until its
        // edge: a wake-up past it reports it missed.
        const std::int64_t slot = std::max(currentSlot, preDoneSlot_ + 1);
        const std::int64_t edgeNs = grid_.targetNs(slot);
        const Target pre{EngineEventKind::PreTriggerPulse, slot,  preDoneSlot_ + 1, edgeNs - kLeadNs,
                         edgeNs - kLeadNs - early,         edgeNs};
        if (slot <= lastSlot && (!found || pre.aimNs < target.aimNs)) {
            target = pre;
            found = true;
        }
    }
    return found;
}

// A small step back must not fire a place on the grid again, so the latches
// stay; a step of more than a second starts afresh, as at Start. An inserted
// leap second repeats a UTC second label that deserves pulses of its own
// (23:59:60 reads as a second 23:59:59); TAI and GPS do not repeat it.
void PulseLoop::onClockSteppedBack(const UtcSample& now) {
    nextReopenNs_ = std::min(nextReopenNs_, now.totalNanoseconds() + ns(kReopenInterval));
    if (lastReadingNs_ - now.totalNanoseconds() > kSecondNs) {
        markPastTurnsDone(now);
        return;
    }
    if (!now.isLastSecondOfDay() || !gridSchedule_ || gridSchedule_->scale != pulse::TimeScale::Utc)
        return;
    const os::KernelClockState state = services_.kernelClock.read();
    if (state.leap == os::KernelClockState::Leap::InProgress || state.leap == os::KernelClockState::Leap::InsertArmed) {
        // Every place in the repeated second is owed again.
        const std::int64_t beforeNs = now.seconds * kSecondNs - 1;
        edgeDoneSlot_ = grid_.slotAt(beforeNs);
        preDoneSlot_ = grid_.slotAt(beforeNs + kLeadNs);
    }
}

bool PulseLoop::spinTo(std::int64_t& aimNs, UtcSample& sample, const RestCalls* learn) {
    const bool warm = port_ != os::INVALID_HANDLE_VALUE;
    std::int64_t lastProbeNs = 0;
    int restCalls = 0;
    std::int64_t nowNs = sample.totalNanoseconds();
    while (nowNs < aimNs) {
        if (stopRequested())
            return false;
        if (warm && aimNs - nowNs > ns(kWarmQuietZone) && nowNs - lastProbeNs >= ns(kWarmInterval)) {
            const std::int64_t longestNs = std::max(ns(delay_.longest()), ns(restDelay_.longest()));
            const std::int64_t roomNs = 2 * std::max(longestNs, ns(kMinRestCallRoom));
            const bool rest = learn != nullptr && !restCallsRefused_ && aimNs - nowNs > ns(kWarmQuietZone) + roomNs &&
                              (restCalls < kRestCallsPerSpin || restDelay_.learning());
            if (rest) {
                nowNs = restCall(learn->shape, nowNs);
                ++restCalls;
                aimNs = learn->targetNs - ns(delay_.estimate());
            } else {
                services_.line.probeLines(port_);
            }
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

std::int64_t PulseLoop::restCall(const pulse::PulseShape& shape, std::int64_t enteredNs) {
    const bool assert = shape.rest == pulse::PulseRest::Asserted;
    const int error =
        assert ? services_.line.assertLines(port_, shape.lines) : services_.line.deassertLines(port_, shape.lines);
    const std::int64_t doneNs = services_.clock.now().totalNanoseconds();
    if (error != 0) {
        // The pulse's own call meets the same refusal, and reports it (or loses the port).
        restCallsRefused_ = true;
        return doneNs;
    }
    const nanoseconds duration{doneNs - enteredNs};
    restDelay_.observe(duration);
    delay_.startFrom(restDelay_.estimate());
    trailingDelay_.startFrom(restDelay_.estimate());
    return doneNs;
}

bool PulseLoop::estimateLearning(const EngineOptions& options) const {
    return (delay_.learning() && restDelay_.learning()) ||
           (options.shape.width.count() > 0 && trailingDelay_.learning());
}

void PulseLoop::fire(const Target& target, const EngineOptions& options, const UtcSample& sample) {
    const bool edge = target.kind == EngineEventKind::EdgePulse;
    (edge ? edgeDoneSlot_ : preDoneSlot_) = target.slot;
    // The tick and the beep are not played from here: the sound's own thread
    // writes them ahead, aimed at the turn (PulseEngine chooses them), so
    // nothing but the pulse's own calls stands between its two edges.
    if (!(edge ? options.pps : options.preTrigger))
        return;
    const auto passed = static_cast<std::uint64_t>(target.slot - target.firstSlot);
    if (port_ == os::INVALID_HANDLE_VALUE) {
        if (portLost_)  // a run without a port sends nothing and misses nothing
            countUnsent(target, passed + 1);
        return;
    }
    if (sample.totalNanoseconds() >= target.windowEndNs) {
        // Woke too late for this target: its window has closed and nothing fires for it.
        publishMissed(target, target.firstSlot, passed + 1, sample, 0);
        return;
    }
    if (passed > 0)
        publishMissed(target, target.firstSlot, passed, sample, 0);
    const LeadingCall leading = leadingCall(options.shape);
    endPulse(target, options, sample, leading);
}

void PulseLoop::publishMissed(const Target& target, std::int64_t firstSlot, std::uint64_t places, const UtcSample& now,
                              int error) {
    const bool edge = target.kind == EngineEventKind::EdgePulse;
    EngineEvent missed;
    missed.kind = edge ? EngineEventKind::EdgeMissed : EngineEventKind::PreTriggerMissed;
    missed.target = UtcSample::fromNanoseconds(grid_.targetNs(firstSlot) - (edge ? 0 : kLeadNs));
    missed.fired = now;
    missed.places = places;
    missed.error = error;
    publish_(missed);
}

void PulseLoop::countUnsent(const Target& target, std::uint64_t places) {
    Unsent& unsent = unsent_[target.kind == EngineEventKind::EdgePulse ? 0 : 1];
    if (unsent.places == 0)
        unsent.firstSlot = target.firstSlot;
    unsent.places += places;
}

void PulseLoop::publishUnsent(const UtcSample& now) {
    for (std::size_t kind = 0; kind < unsent_.size(); ++kind) {
        Unsent& unsent = unsent_[kind];
        if (unsent.places == 0)
            continue;
        Target target{};
        target.kind = kind == 0 ? EngineEventKind::EdgePulse : EngineEventKind::PreTriggerPulse;
        publishMissed(target, unsent.firstSlot, unsent.places, now, portLostError_);
        unsent = {};
    }
}

void PulseLoop::hold(const Target& target, const EngineOptions& options, const UtcSample& now) {
    const bool edge = target.kind == EngineEventKind::EdgePulse;
    (edge ? edgeDoneSlot_ : preDoneSlot_) = target.slot;
    if (edge ? options.pps : options.preTrigger) {
        if (target.slot > target.firstSlot)
            publishMissed(target, target.firstSlot, static_cast<std::uint64_t>(target.slot - target.firstSlot), now, 0);
        EngineEvent held;
        held.kind = edge ? EngineEventKind::EdgeHeld : EngineEventKind::PreTriggerHeld;
        held.target = UtcSample::fromNanoseconds(target.targetNs);
        held.fired = now;
        publish_(held);
    }
    countEdge(target, now);
}

void PulseLoop::countEdge(const Target& target, const UtcSample& now) {
    if (target.kind != EngineEventKind::EdgePulse || !edgesLeft_ || *edgesLeft_ == 0)
        return;
    const auto passed = static_cast<std::uint64_t>(target.slot - target.firstSlot) + 1;
    *edgesLeft_ -= std::min(passed, *edgesLeft_);
    if (*edgesLeft_ > 0)
        return;
    EngineEvent done;
    done.kind = EngineEventKind::ScheduleDone;
    done.target = UtcSample::fromNanoseconds(target.targetNs);
    done.fired = now;
    publish_(done);
}

void PulseLoop::tryReopen(const UtcSample& now) {
    publishUnsent(now);
    nextReopenNs_ = (now.seconds + 1) * kSecondNs;
    const os::PortOpenResult opened = services_.line.openAndAssert(portName_);
    if (opened.handle == os::INVALID_HANDLE_VALUE) {
        publishPortEvent(EngineEventKind::PortReopenFailed, now, opened.error);
        return;
    }
    port_ = opened.handle;
    portLost_ = false;
    restLines_ = os::ModemLines::Dtr;  // as opened: DTR asserted
    restLevel_ = pulse::PulseRest::Asserted;
    delay_.reset();  // a new device, or the same one plugged in again: its delay is not known yet
    restDelay_.reset();
    restCallsRefused_ = false;
    publishPortEvent(EngineEventKind::PortBack, now, 0);
}

void PulseLoop::publishPortEvent(EngineEventKind kind, const UtcSample& now, int error) {
    EngineEvent event;
    event.kind = kind;
    event.target = now;
    event.fired = now;
    event.error = error;
    event.port = port_;
    publish_(event);
}

}  // namespace ostrel::timing
