// Writes each whole second's time message at its aim, off the pulse thread.
#include "message/MessageLoop.h"

#include "message/MessageSecond.h"
#include "message/TimeSentences.h"
#include "os/SerialLine.h"

namespace ostrel::message {
namespace {

constexpr std::int64_t kSecondNs = os::UtcSample::kNanosecondsPerSecond;
constexpr std::int64_t kDayNs = os::UtcSample::kSecondsPerDay * kSecondNs;
// The kernel inserts the leap second at the first tick after midnight.
constexpr std::int64_t kInsertionWaitNs = 20'000'000;

// The first whole second at or after `ns`, in ns; `ns` may be negative.
std::int64_t wholeSecondAtOrAfter(std::int64_t ns) {
    const std::int64_t seconds = ns / kSecondNs;
    return (ns % kSecondNs > 0 ? seconds + 1 : seconds) * kSecondNs;
}

}  // namespace

MessageLoop::MessageLoop(MessageServices services, const MessagePlan& plan, Publish publish)
    : services_(services), plan_(plan), publish_(std::move(publish)) {}

MessageLoop::~MessageLoop() {
    const os::PortHandle waiting = newPort_.exchange(kNoChange);
    if (waiting >= 0)
        services_.writer.unshare(waiting);
    releasePort();
}

void MessageLoop::follow(std::int64_t targetNs) {
    if (!namedUtcSecond(targetNs, plan_.offsetNs))
        return;
    if (pulse_.exchange(targetNs, std::memory_order_acq_rel) != kNoPulse)
        dropped_.fetch_add(1, std::memory_order_relaxed);
    // Wakes the loop early only in an inserted leap second, whose repeated
    // second its planned wake-up would sleep through; otherwise it is awake at the aim.
    services_.clock.interruptSleep();
}

void MessageLoop::usePort(os::PortHandle port) {
    const os::PortHandle shared = port >= 0 ? services_.writer.share(port) : os::INVALID_HANDLE_VALUE;
    const os::PortHandle replaced = newPort_.exchange(shared, std::memory_order_acq_rel);
    if (replaced >= 0)
        services_.writer.unshare(replaced);  // never taken by the loop
    services_.clock.interruptSleep();
}

void MessageLoop::requestStop() {
    stop_.store(true, std::memory_order_release);
    services_.clock.interruptSleep();
}

void MessageLoop::run() {
    while (!stopRequested()) {
        takePort();
        // Busy before the mailbox is emptied, so that idle() never sees neither.
        busy_.store(true);
        const std::int64_t targetNs = pulse_.exchange(kNoPulse);
        if (targetNs != kNoPulse) {
            if (const std::optional<std::int64_t> second = namedUtcSecond(targetNs, plan_.offsetNs))
                send(targetNs, *second);
            busy_.store(false);
            continue;
        }
        busy_.store(false);
        // Awake at each second's aim, where its pulse is waiting unless it was
        // held, missed or never due; the pulse's wake-up only comes earlier.
        services_.clock.sleepUntil(os::UtcSample::fromNanoseconds(nextAimNs(services_.clock.now().totalNanoseconds())));
    }
}

void MessageLoop::takePort() {
    const os::PortHandle port = newPort_.exchange(kNoChange, std::memory_order_acq_rel);
    if (port == kNoChange)
        return;
    releasePort();
    if (port < 0)
        return;
    const os::SpeedResult speed = services_.writer.setSpeed(port, plan_.baud);
    if (!speed.setTo(plan_.baud)) {
        // At another speed the equipment would read noise: nothing is written.
        services_.writer.unshare(port);
        MessageResult refused;
        refused.outcome = MessageOutcome::SpeedRefused;
        refused.target = services_.clock.now();
        refused.error = speed.error;
        refused.readBackBaud = speed.readBack;
        publish_(refused);
        return;
    }
    port_ = port;
}

void MessageLoop::send(std::int64_t targetNs, std::int64_t utcSecond) {
    // Read right after the pulse: the leap second in progress and the trust are those of the pulse's second.
    const os::KernelClockState state = services_.kernelClock.read();
    const NamedSecond named = namedSecond(utcSecond, state);
    const std::string text = timeMessage(plan_.format, named, clockTrusted(state, plan_.holdBoundUs));
    if (text.empty())
        return;
    // Past the midnight of an inserted leap second, the clock reads a second less.
    std::int64_t insertedNs = 0;
    std::int64_t aimNs = messageAimNs(targetNs, plan_.delay);
    if (const std::int64_t midnightNs = (targetNs / kDayNs + 1) * kDayNs;
        state.leap == os::KernelClockState::Leap::InsertArmed && aimNs >= midnightNs) {
        const std::optional<bool> inserted = waitForInsertion(midnightNs);
        if (!inserted)
            return;
        insertedNs = *inserted ? kSecondNs : 0;
        aimNs -= insertedNs;
    }
    if (!sleepTo(aimNs))
        return;
    takePort();  // a port that came back while the loop slept
    if (port_ == os::INVALID_HANDLE_VALUE)
        return;  // no port: the engine reports its loss
    MessageResult result;
    result.target = os::UtcSample::fromNanoseconds(targetNs);
    const std::int64_t nextPulseNs = (utcSecond + 1) * kSecondNs + plan_.offsetNs - insertedNs;
    const std::int64_t nowNs = services_.clock.now().totalNanoseconds();
    if (nowNs >= nextPulseNs) {
        // Written now it would be read as the next second's.
        result.outcome = MessageOutcome::Skipped;
        result.messageNs = nowNs + insertedNs - targetNs;
        publish_(result);
        return;
    }
    const os::WriteTimes times = services_.writer.write(port_, text);
    const std::int64_t startNs = times.started.totalNanoseconds();
    result.messageNs = startNs + insertedNs - targetNs;
    result.writeNs = times.returned.totalNanoseconds() - startNs;
    result.drainNs = times.drained.totalNanoseconds() - startNs;
    result.bytes = times.written;
    result.error = times.error;
    if (times.error != 0)
        result.outcome = MessageOutcome::WriteFailed;
    else if (missedDelay(startNs - aimNs, plan_.baud))
        result.outcome = MessageOutcome::Late;
    publish_(result);
    if (os::isPortGoneError(times.error))
        releasePort();  // the engine's own handle fails too, and it reopens the port
}

bool MessageLoop::sleepTo(std::int64_t aimNs) {
    while (!stopRequested()) {
        if (services_.clock.now().totalNanoseconds() >= aimNs)
            return true;
        if (pulse_.load(std::memory_order_acquire) != kNoPulse) {
            // A later second's pulse came first (the clock was stepped back): it is the one to name.
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        services_.clock.sleepUntil(os::UtcSample::fromNanoseconds(aimNs));
    }
    return false;
}

std::optional<bool> MessageLoop::waitForInsertion(std::int64_t midnightNs) {
    std::int64_t lastNs = services_.clock.now().totalNanoseconds();
    while (!stopRequested()) {
        if (pulse_.load(std::memory_order_acquire) != kNoPulse) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return std::nullopt;
        }
        const os::KernelClockState::Leap leap = services_.kernelClock.read().leap;
        const std::int64_t nowNs = services_.clock.now().totalNanoseconds();
        if (leap == os::KernelClockState::Leap::InProgress || nowNs < lastNs)
            return true;
        // Withdrawn, or not inserted within a tick of midnight.
        if (leap != os::KernelClockState::Leap::InsertArmed || nowNs >= midnightNs + kInsertionWaitNs)
            return false;
        lastNs = nowNs;
        // A sleep to midnight or past it would last through the repeated second:
        // from midnight's last nanosecond on, the clock is read until it goes back.
        if (nowNs < midnightNs - 1)
            services_.clock.sleepUntil(os::UtcSample::fromNanoseconds(midnightNs - 1));
    }
    return std::nullopt;
}

std::int64_t MessageLoop::nextAimNs(std::int64_t nowNs) const {
    const std::int64_t shiftNs = plan_.offsetNs + std::chrono::nanoseconds{plan_.delay}.count();
    return wholeSecondAtOrAfter(nowNs - shiftNs) + shiftNs;
}

void MessageLoop::releasePort() {
    if (port_ != os::INVALID_HANDLE_VALUE)
        services_.writer.unshare(port_);
    port_ = os::INVALID_HANDLE_VALUE;
}

}  // namespace ostrel::message
