// The pulse engine's loop: sleeps until shortly before each target, polls the
// clock up to it, and fires the pre-trigger 50 ms before each place on the
// schedule's grid and the edge actions (line pulse, beep, tick) at it, each
// once per place.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "pulse/PulseGrid.h"
#include "timing/CallDelayEstimator.h"
#include "timing/EngineEvent.h"
#include "timing/EngineOptions.h"
#include "timing/EngineServices.h"
#include "timing/TripleBuffer.h"
#include "timing/WakeGuard.h"

namespace ostrel::timing {

class PulseLoop {
public:
    using Publish = std::function<void(const EngineEvent&)>;

    // The edge may still fire this long after its target (x.049 each second),
    // or half the period below 100 ms.
    static constexpr std::chrono::milliseconds kEdgeWindow{50};
    // While spinning, a harmless call on the port this often keeps the
    // kernel's path to it warm for the pulse's own call...
    static constexpr std::chrono::microseconds kWarmInterval{200};
    // ...but none this close to the aim, where it could delay the pulse.
    static constexpr std::chrono::microseconds kWarmQuietZone{30};
    // With compensation some of those touches are rest calls: the pulse's own
    // call on the same warm path, setting the line(s) to the level they already
    // have, each timed for the estimates of the port's delay. This many in each
    // spin keep the estimates as fresh on an hourly schedule as at 50 pulses a
    // second; every touch is one while the estimate is still learnt.
    static constexpr int kRestCallsPerSpin = 3;
    // While it is learnt, the spin begins this much earlier, so that the first
    // target already has the calls it needs (CallDelayEstimator::kCallsToLearn)...
    static constexpr std::chrono::milliseconds kLearningLead{5};
    // ...and a rest call is made only with room for twice the longest call seen
    // (at least this much) before the quiet zone.
    static constexpr std::chrono::microseconds kMinRestCallRoom{100};
    // A lost port is tried again once a second, after the first target of each second.
    static constexpr std::chrono::seconds kReopenInterval{1};

    // `port` is open with DTR asserted, or INVALID_HANDLE_VALUE; the loop owns
    // it from now on and reopens `portName` when it is lost. It puts the
    // shape's line(s) at their rest level before the first target, and leaves
    // them there when it returns. `publish` must not block: it is called on the
    // loop's thread right after each pulse has ended.
    PulseLoop(timing::EngineServices services, os::PortHandle port, std::string portName, Publish publish);

    // Before run(): the start and the count of `options` (EngineOptions.h).
    void arm(const EngineOptions& options);

    // Runs until requestStop(); returns the port still open (or INVALID_HANDLE_VALUE).
    os::PortHandle run();

    // From any thread: the loop ends at its next look at the flag.
    void requestStop() { stop_.store(true, std::memory_order_relaxed); }
    bool stopRequested() const { return stop_.load(std::memory_order_relaxed); }

    // From any thread: the options in force from the next target on. A pulse
    // width past what the pre-trigger or the period allows (PulseShape.h,
    // PulseSchedule.h) is cut to it, and so is an offset; a period that is not
    // one of kPulsePeriods is taken as a second.
    void setOptions(const EngineOptions& options);

private:
    struct Target {
        EngineEventKind kind;      // EdgePulse or PreTriggerPulse
        std::int64_t slot;         // the place on the grid whose latch it sets
        std::int64_t firstSlot;    // the first place still owed: those before `slot` passed without their pulse
        std::int64_t targetNs;     // the instant aimed at, ns since the epoch
        std::int64_t aimNs;        // when to enter the DTR-low call
        std::int64_t windowEndNs;  // past this, the target is missed
    };

    // The next target from `nowNs`, or false when no option asks for one.
    bool nextTarget(const EngineOptions& options, const os::UtcSample& now, Target& target) const;
    void markPastTurnsDone(const os::UtcSample& now);
    // Reads the kernel's clock state when the scale, the hold or a leap second
    // ahead needs it, and moves to a new grid when the period, offset or scale changed.
    void followGrid(const EngineOptions& options, const os::UtcSample& now);
    // Publishes a target held while the clock is not trusted, and passes it.
    void hold(const Target& target, const EngineOptions& options, const os::UtcSample& now);
    // Counts an edge target passed (fired, missed or held) against the count,
    // with the places before it that passed without their pulse, and reports
    // ScheduleDone after the last.
    void countEdge(const Target& target, const os::UtcSample& now);
    // Reports `places` places of the target's kind from `firstSlot` on as missed.
    void publishMissed(const Target& target, std::int64_t firstSlot, std::uint64_t places, const os::UtcSample& now,
                       int error);
    // Places whose pulse the lost port could not take, reported as missed, with
    // the error that lost it, before each attempt to reopen it and at the end.
    void countUnsent(const Target& target, std::uint64_t places);
    void publishUnsent(const os::UtcSample& now);
    // Turns that pass while an option is off count as done, so that switching it
    // on never fires for a turn already past.
    // Whether the edge's places are targets: a line to drive, or a count.
    bool edgePlaces(const EngineOptions& options) const;
    void passTurnsOfIdleOptions(const EngineOptions& options, const os::UtcSample& now);
    void onClockSteppedBack(const os::UtcSample& now);
    // What a spin learns from: the pulse's shape, whose line(s) are at rest, and
    // the target, which the aim follows as the estimate moves.
    struct RestCalls {
        pulse::PulseShape shape;
        std::int64_t targetNs;
    };
    // Polls the clock up to `aimNs`, the port kept warm; with `learn`, makes
    // rest calls and moves `aimNs` with the estimate they teach.
    // @return false when the clock stepped back or stop was asked.
    bool spinTo(std::int64_t& aimNs, os::UtcSample& sample, const RestCalls* learn = nullptr);
    // One rest call, entered at `enteredNs`, its duration observed by the
    // rest calls' estimate, which the other two start from. @return the clock reading after it.
    std::int64_t restCall(const pulse::PulseShape& shape, std::int64_t enteredNs);
    // The leading call's estimate, or the trailing one's with a width, is still learnt.
    bool estimateLearning(const EngineOptions& options) const;
    void fire(const Target& target, const EngineOptions& options, const os::UtcSample& sample);

    // PulseLoopCalls.cpp: the pulse on the wire.
    struct LeadingCall {
        os::UtcSample done;  // the clock read right after the call returned
        int error;
    };
    // The call that leaves the rest level, entered at once: the edge that marks the instant.
    LeadingCall leadingCall(const pulse::PulseShape& shape);
    // Waits out the width after `leading`, makes the call back to the rest
    // level and publishes the pulse.
    void endPulse(const Target& target, const EngineOptions& options, const os::UtcSample& sample,
                  const LeadingCall& leading);
    // From `sample`, a reading of the clock, sleeps to shortly before `aimNs`
    // (the guard for a pulse `width` long), then polls the clock up to it with
    // the port kept warm, as before the leading call, leaving the last reading
    // in `sample`; ends early when stop is asked or the clock steps back.
    // @return false when it ended early.
    bool waitForTrailingAim(std::int64_t aimNs, std::chrono::nanoseconds width, os::UtcSample& sample);
    // Puts the shape's line(s) at rest when they are not known to be there.
    void keepLinesAtRest(const pulse::PulseShape& shape, const os::UtcSample& now);
    void losePort(const os::UtcSample& now, int error);

    void tryReopen(const os::UtcSample& now);
    void publishPortEvent(EngineEventKind kind, const os::UtcSample& now, int error);

    timing::EngineServices services_;
    os::PortHandle port_;
    std::string portName_;
    Publish publish_;
    std::atomic<bool> stop_{false};
    // The options, written whole by setOptions() and taken by the loop; one writer at a time.
    TripleBuffer<EngineOptions> options_;
    std::mutex publishing_;

    // The grid the targets are on, the schedule it was made from, the
    // kernel's TAI offset it used, and whether the kernel's clock state holds
    // the pulses back.
    pulse::PulseGrid grid_;
    std::optional<pulse::PulseSchedule> gridSchedule_;
    std::int64_t taiOffsetSeconds_ = 0;
    bool holding_ = false;
    // An inserted leap second is armed and this is the first 23:59:59: on a
    // schedule slower than a pulse a second, what is due before midnight waits
    // for the repeated 23:59:59 (at a pulse a second, each is a place of its own).
    bool insertionAhead_ = false;
    // No target before this instant (ns since the epoch); the edges still to
    // leave, when the run has a count.
    std::int64_t startAtNs_ = 0;
    std::optional<std::uint64_t> edgesLeft_;
    // The place on the grid whose edge, and whose pre-trigger, last fired or passed.
    std::int64_t edgeDoneSlot_ = 0;
    std::int64_t preDoneSlot_ = 0;
    std::int64_t lastReadingNs_ = 0;
    std::int64_t nextReopenNs_ = 0;
    bool portLost_ = false;
    int portLostError_ = 0;
    // Per kind (edge, pre-trigger): places not sent while the port is lost,
    // and the first of them, still to be reported.
    struct Unsent {
        std::uint64_t places = 0;
        std::int64_t firstSlot = 0;
    };
    std::array<Unsent, 2> unsent_{};
    // The line(s) known to be at their rest level, and that level: DTR
    // asserted on a port as it is handed over or reopened.
    os::ModemLines restLines_ = os::ModemLines::Dtr;
    pulse::PulseRest restLevel_ = pulse::PulseRest::Asserted;
    WakeGuard guard_;
    CallDelayEstimator delay_;
    // The rest calls' own: where the leading and the trailing call's
    // estimates start from (the same path, made warm in the spin) until those
    // have calls enough of their own.
    CallDelayEstimator restDelay_;
    // The call back to rest has a delay of its own (another direction, or
    // another line), so it is estimated apart from the leading call's. It is
    // the rest calls' call, but after a wait of the width: the way from the
    // spin's end into the call is colder after a long width than in a spin
    // (about a µs more on a 100 ms pulse), so it learns from its own calls,
    // starting from the rest calls'.
    CallDelayEstimator trailingDelay_;
    // The port refused a rest call: it teaches nothing until the port is reopened.
    bool restCallsRefused_ = false;
};

}  // namespace ostrel::timing
