// Doubles of what the pulse engine reaches outside itself: a simulated clock
// that tests move, a parked clock that only an interruption wakes, and a
// serial line, sound, priority and kernel clock that record and follow a script.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "os/EventSignal.h"
#include "timing/EngineServices.h"

namespace ostrel::test {

// h:m:s.ms on an arbitrary day, in ns since the epoch.
std::int64_t simNs(int hour, int minute, int second, int millisecond, int microsecond = 0);
// "12:00:01.000": time of day to the millisecond, truncated.
std::string simText(std::int64_t ns);

// Time moves only when read or slept on: each reading advances it by `step`,
// each sleep ends `wakeLateness` after the time asked for.
class SimulatedClock : public os::UtcClock {
public:
    explicit SimulatedClock(std::int64_t startNs) : nowNs_(startNs) {}

    std::int64_t stepNs = 1'000;              // between two readings
    std::deque<std::int64_t> wakeLatenessNs;  // per sleep in order; then defaultWakeLatenessNs
    std::int64_t defaultWakeLatenessNs = 50'000;
    // Steps of the clock: when it first reaches `atNs`, it jumps by `byNs`, once.
    struct Jump {
        std::int64_t atNs, byNs;
        bool done = false;
    };
    std::vector<Jump> jumps;
    // Things to do when the clock reaches a time (change options, ask to stop).
    struct Action {
        std::int64_t atNs;
        std::function<void()> run;
        bool wakesSleep = false;  // a sleep across `atNs` ends there, as the engine's stop ends one
    };
    std::vector<Action> actions;
    // Called once when the clock first reaches `endNs`.
    std::int64_t endNs = 0;
    std::function<void()> onEnd;
    std::vector<std::string> sleeps;  // "until 12:00:00.998"

    std::int64_t peekNs() const { return nowNs_; }
    void advance(std::int64_t ns) { moveTo(nowNs_ + ns); }
    std::size_t jumpsDone() const {
        return static_cast<std::size_t>(
            std::count_if(jumps.begin(), jumps.end(), [](const Jump& j) { return j.done; }));
    }

    os::UtcSample now() override;
    void sleepUntil(os::UtcSample wake) override;
    void interruptSleep() override {}

private:
    void moveTo(std::int64_t ns);
    std::int64_t nowNs_;
    bool ended_ = false;
};

// Stands still at one time; a sleep lasts until interruptSleep().
class ParkedClock : public os::UtcClock {
public:
    explicit ParkedClock(std::int64_t atNs) : atNs_(atNs) {}
    os::UtcSample now() override { return os::UtcSample::fromNanoseconds(atNs_); }
    void sleepUntil(os::UtcSample wake) override;
    void interruptSleep() override;
    int sleepsBegun() const;

private:
    std::int64_t atNs_;
    mutable std::mutex mutex_;
    std::condition_variable woken_;
    bool interrupted_ = false;
    int sleepsBegun_ = 0;
};

// Every call goes to `trace` with the clock's time: "12:00:01.000 low 7" for
// DTR de-asserted, "12:00:01.100 high RTS 7", "... low DTR+RTS 7" for other lines.
class RecordingLine : public os::SerialLine {
public:
    RecordingLine(os::UtcClock& clock, std::vector<std::string>& trace) : clock_(clock), trace_(trace) {}

    // Errors of the de-asserting ("low") and asserting ("high") calls in order; then 0.
    std::deque<int> lowErrors;
    std::deque<int> highErrors;
    // How long each de-asserting / asserting call takes on a SimulatedClock, in order; then steadyCallNs.
    std::deque<std::int64_t> leadingCallNs;
    std::deque<std::int64_t> highCallNs;
    // A call that leaves the lines where they are (a rest call) is kept out of
    // the trace, as a scope would not see it: its time goes to restCallTimesNs,
    // and it takes restCallNs in order, then steadyCallNs.
    std::deque<std::int64_t> restCallNs;
    std::vector<std::int64_t> restCallTimesNs;  // on the line's clock, at entry
    std::int64_t steadyCallNs = 0;
    // Added to the first line call on a port: its path is cold.
    std::int64_t coldFirstCallNs = 0;
    SimulatedClock* simulated = nullptr;
    // Results of open and openAndAssert in order; then a refusal with ENOENT.
    std::deque<os::PortOpenResult> opens;
    std::vector<std::int64_t> probeTimesNs;  // on the line's clock

    // The real mapping: it is plain text.
    std::string devicePath(const std::string& portName) const override;
    os::PortOpenResult open(const std::string& portName) override;
    os::PortOpenResult openAndAssert(const std::string& portName) override;
    int assertLines(os::PortHandle port, os::ModemLines lines) override;
    int deassertLines(os::PortHandle port, os::ModemLines lines) override;
    int probeLines(os::PortHandle port) override;
    void close(os::PortHandle port) override;

private:
    void record(const std::string& what);
    int change(bool assert, os::PortHandle port, os::ModemLines lines, std::deque<std::int64_t>& callNs,
               std::deque<int>& errors);
    os::UtcClock& clock_;
    std::vector<std::string>& trace_;
    // The lines asserted among those known, as a port is handed over or
    // opened: DTR asserted, RTS not known until a call sets it.
    int asserted_ = static_cast<int>(os::ModemLines::Dtr);
    int known_ = static_cast<int>(os::ModemLines::Dtr);
    bool called_ = false;  // a line call was made since the last open
};

class RecordingSound : public os::SoundOutput {
public:
    RecordingSound(os::UtcClock& clock, std::vector<std::string>& trace) : clock_(clock), trace_(trace) {}
    void playTick() override;
    void beep(unsigned frequencyHz, std::chrono::milliseconds duration) override;
    // Kept apart from the trace: chosen from the caller's thread, not the engine's.
    void playAt(bool tick, bool beep, std::shared_ptr<const os::SoundSchedule> chosenPlaces) override {
        choices.push_back({tick, beep});
        places.push_back(std::move(chosenPlaces));
    }
    os::SoundReport report() const override { return {}; }
    std::string problem() const override { return problemText; }

    std::vector<std::pair<bool, bool>> choices;                    // tick, beep; in the order chosen
    std::vector<std::shared_ptr<const os::SoundSchedule>> places;  // beside each choice
    // What problem() says: "" for a device that plays.
    std::string problemText;

private:
    os::UtcClock& clock_;
    std::vector<std::string>& trace_;
};

class FakePriority : public os::RealtimePriority {
public:
    os::PriorityGrant grant{os::PriorityGrant::Kind::RealTime, 99, false};
    os::PriorityGrant raiseCallingThread() override { return grant; }
    os::PriorityGrant raiseCallingThreadOneBelow() override { return belowGrant; }
    os::PriorityGrant belowGrant{os::PriorityGrant::Kind::RealTime, 98, false};
};

// Counts its raises, from any thread; hears nothing.
class CountingSignal : public os::EventSignal {
public:
    void raise() override { raises.fetch_add(1, std::memory_order_relaxed); }
    void watch(std::function<void()>) override {}
    std::atomic<long> raises{0};
};

// The leap state, the TAI offset and the trust follow the simulated time
// through the functions a test sets.
class ScriptedKernelClock : public os::KernelClock {
public:
    std::function<os::KernelClockState::Leap()> leapAt = [] { return os::KernelClockState::Leap::None; };
    std::function<std::int64_t()> taiOffsetAt = [] { return std::int64_t{0}; };
    std::function<bool()> synchronizedAt;  // when set, in place of `synchronized`
    std::function<std::int64_t()> maxErrorUsAt = [] { return std::int64_t{0}; };
    bool synchronized = true;
    std::atomic<int> reads = 0;  // the pulse thread reads it too, with a hold or another scale
    os::KernelClockState read() override;
};

}  // namespace ostrel::test
