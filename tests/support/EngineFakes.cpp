// The engine's test doubles.
#include "support/EngineFakes.h"

#include <cerrno>
#include <cstdio>

#include "os/linux/serial/SerialPort.h"

namespace ostrel::test {

using os::UtcSample;

std::int64_t simNs(int hour, int minute, int second, int millisecond, int microsecond) {
    // FakePlatform::at() uses the same day, so simNs(12, 0, 0, 500) and at(12, 0, 0, 500) name the
    // same instant.
    constexpr std::int64_t kDay = 20'000;
    const std::int64_t seconds = kDay * 86'400 + hour * 3600 + minute * 60 + second;
    return seconds * UtcSample::kNanosecondsPerSecond + millisecond * 1'000'000LL + microsecond * 1'000LL;
}

std::string simText(std::int64_t ns) {
    const UtcSample sample = UtcSample::fromNanoseconds(ns);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", sample.hour(), sample.minute(), sample.second(),
                  sample.milliseconds());
    return text;
}

// The one place where simulated time changes: readings, sleeps and advance() all come through
// here. Jumps are applied in list order to the target itself, so one jump can carry the clock
// across the next: moving from 0 to 100 with a jump of 1000 at 50 gives 1100, which also crosses a
// jump listed after it at 500.
void SimulatedClock::moveTo(std::int64_t ns) {
    for (Jump& jump : jumps)
        if (!jump.done && nowNs_ < jump.atNs && ns >= jump.atNs) {
            // Without this mark a backward jump would be applied again each time the clock came
            // back to `atNs`.
            jump.done = true;
            ns += jump.byNs;
        }
    const std::int64_t before = nowNs_;
    nowNs_ = ns;
    // Actions run after the whole move, so one that reads the clock sees the time arrived at, not
    // its own `atNs`. They carry no done mark: after a backward jump, crossing `atNs` again runs
    // them again. An action must not add to or remove from `actions`, which this loop is walking.
    for (const Action& action : actions)
        if (before < action.atNs && nowNs_ >= action.atNs)
            action.run();
    if (!ended_ && endNs != 0 && nowNs_ >= endNs) {
        // Set before the call, so an onEnd that reads the clock, and so moves it, does not start
        // itself again.
        ended_ = true;
        if (onEnd)
            onEnd();
    }
}

UtcSample SimulatedClock::now() {
    const UtcSample reading = UtcSample::fromNanoseconds(nowNs_);
    // The step comes after the reading is taken, so a loop that polls the clock still makes
    // progress. Actions due within the step run before the caller gets its reading.
    moveTo(nowNs_ + stepNs);
    return reading;
}

void SimulatedClock::sleepUntil(UtcSample wake) {
    sleeps.push_back("until " + simText(wake.totalNanoseconds()));
    std::int64_t lateness = defaultWakeLatenessNs;
    if (!wakeLatenessNs.empty()) {
        lateness = wakeLatenessNs.front();
        wakeLatenessNs.pop_front();
    }
    std::int64_t endNs = wake.totalNanoseconds() + lateness;
    // `endNs` shrinks as the loop goes, so the earliest waking action inside the sleep decides its
    // end.
    for (const Action& action : actions)
        if (action.wakesSleep && nowNs_ < action.atNs && action.atNs < endNs)
            endNs = action.atNs;
    // A wake time already past leaves the clock where it is, but the sleep is still listed and has
    // used up its scripted lateness.
    if (endNs > nowNs_)
        moveTo(endNs);
}

void ParkedClock::sleepUntil(UtcSample) {
    std::unique_lock lock(mutex_);
    ++sleepsBegun_;
    woken_.notify_all();
    woken_.wait(lock, [this] { return interrupted_; });
    // The flag outlasts the interruption: one that arrives before the sleep ends that sleep at
    // once instead of being lost. Clearing it here lets the next sleep park again.
    interrupted_ = false;
}

void ParkedClock::interruptSleep() {
    std::lock_guard lock(mutex_);
    interrupted_ = true;
    woken_.notify_all();
}

int ParkedClock::sleepsBegun() const {
    std::lock_guard lock(mutex_);
    return sleepsBegun_;
}

void RecordingLine::record(const std::string& what) {
    trace_.push_back(simText(clock_.now().totalNanoseconds()) + " " + what);
}

std::string RecordingLine::devicePath(const std::string& portName) const {
    return os::linux_serial::devicePathForPort(portName);
}

os::PortOpenResult RecordingLine::open(const std::string& portName) { return openAndAssert(portName); }

os::PortOpenResult RecordingLine::openAndAssert(const std::string& portName) {
    os::PortOpenResult result{os::INVALID_HANDLE_VALUE, ENOENT};
    if (!opens.empty()) {
        result = opens.front();
        opens.pop_front();
    }
    record("open " + portName + (result.error == 0 ? " -> " + std::to_string(result.handle) : " refused"));
    if (result.error == 0) {
        // Only a successful open starts the port afresh; after a refusal the line state and the
        // cold-call mark stay as they were.
        asserted_ = static_cast<int>(os::ModemLines::Dtr);
        known_ = static_cast<int>(os::ModemLines::Dtr);
        called_ = false;
    }
    return result;
}

int RecordingLine::change(bool assert, os::PortHandle port, os::ModemLines lines, std::deque<std::int64_t>& callNs,
                          std::deque<int>& errors) {
    const int bits = static_cast<int>(lines);
    const int after = assert ? asserted_ | bits : asserted_ & ~bits;
    // A rest call needs every named line to be known as well as unmoved. De-asserting RTS just
    // after an open is traced, since RTS is not yet known; asserting DTR then is a rest call.
    const bool rest = (known_ & bits) == bits && after == asserted_;
    std::deque<std::int64_t>& durations = rest ? restCallNs : callNs;
    if (rest) {
        restCallTimesNs.push_back(clock_.now().totalNanoseconds());
    } else {
        const char* name = lines == os::ModemLines::Dtr ? "" : lines == os::ModemLines::Rts ? " RTS" : " DTR+RTS";
        record(std::string(assert ? "high" : "low") + name + " " + std::to_string(port));
    }
    if (simulated) {
        std::int64_t durationNs = steadyCallNs;
        if (!durations.empty()) {
            durationNs = durations.front();
            durations.pop_front();
        }
        // The time passes after the entry was recorded, so the trace shows when a call began. With
        // 20000 scripted and coldFirstCallNs at 5000, the first call takes 25000 and later ones
        // only their own time.
        simulated->advance(durationNs + (called_ ? 0 : coldFirstCallNs));
    }
    called_ = true;
    int error = 0;
    // Rest calls draw from the same error queue as calls that move a line, so a script of errors
    // has to count them too.
    if (!errors.empty()) {
        error = errors.front();
        errors.pop_front();
    }
    asserted_ = after;  // as the trace shows it: a failed call is still written as made
    known_ |= bits;
    return error;
}

int RecordingLine::deassertLines(os::PortHandle port, os::ModemLines lines) {
    return change(false, port, lines, leadingCallNs, lowErrors);
}

int RecordingLine::assertLines(os::PortHandle port, os::ModemLines lines) {
    return change(true, port, lines, highCallNs, highErrors);
}

int RecordingLine::probeLines(os::PortHandle port) {
    (void)port;
    probeTimesNs.push_back(clock_.now().totalNanoseconds());
    return 0;
}

void RecordingLine::close(os::PortHandle port) { record("close " + std::to_string(port)); }

void RecordingSound::playTick() { trace_.push_back(simText(clock_.now().totalNanoseconds()) + " tick"); }

void RecordingSound::beep(unsigned frequencyHz, std::chrono::milliseconds duration) {
    trace_.push_back(simText(clock_.now().totalNanoseconds()) + " beep " + std::to_string(frequencyHz) + "Hz " +
                     std::to_string(duration.count()) + "ms");
}

os::KernelClockState ScriptedKernelClock::read() {
    ++reads;
    os::KernelClockState state;
    // A set synchronizedAt wins over the plain flag. The other three functions are called
    // unconditionally, so a test may replace them but not leave them empty.
    state.unsynchronized = !(synchronizedAt ? synchronizedAt() : synchronized);
    state.maxErrorUs = maxErrorUsAt();
    state.taiOffsetSeconds = taiOffsetAt();
    state.leap = leapAt();
    return state;
}

}  // namespace ostrel::test
