// The time message's loop: takes the second's pulse from the pulse thread
// through a one-value mailbox, sleeps to the pulse's target plus the delay
// and writes the sentences there, reporting each write's times.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "message/MessageFormat.h"
#include "message/MessageTiming.h"
#include "os/KernelClockState.h"
#include "os/PortHandle.h"
#include "os/SerialWriter.h"
#include "os/UtcClock.h"
#include "os/UtcSample.h"

namespace ostrel::message {

// What the messages say and when, fixed for a run.
struct MessagePlan {
    MessageFormat format{};
    std::uint32_t baud = kDefaultBaud;
    std::chrono::milliseconds delay = kDefaultMessageDelay;
    std::int64_t offsetNs = 0;          // the schedule's offset: a pulse's place is its target without it
    std::int64_t holdBoundUs = 10'000;  // RMC says A while the kernel's error bound is within this
    bool operator==(const MessagePlan&) const = default;
};

enum class MessageOutcome : std::uint8_t {
    Sent,          // written from its aim to a character time after it
    Late,          // written, but begun more than a character time after its aim
    Skipped,       // not written: the next second's pulse had come before it could begin
    WriteFailed,   // write() or tcdrain() failed with `error`
    SpeedRefused,  // the port given did not take the plan's speed (`error`, or `readBackBaud` differs)
};

struct MessageResult {
    MessageOutcome outcome = MessageOutcome::Sent;
    os::UtcSample target;            // the pulse's target; for SpeedRefused the time it was tried
    std::int64_t messageNs = 0;      // the write's start minus the target
    std::int64_t writeNs = 0;        // write() returned this long after it began
    std::int64_t drainNs = 0;        // tcdrain() returned this long after the write began: the last byte left
    std::size_t bytes = 0;           // bytes the kernel took
    int error = 0;                   // the errno of a failed write, drain or speed
    std::uint32_t readBackBaud = 0;  // SpeedRefused: the speed the port reported
};

// What the loop reaches outside itself. `clock` is its own: the loop is the
// only thread that sleeps on it.
struct MessageServices {
    os::UtcClock& clock;
    os::KernelClock& kernelClock;
    os::SerialWriter& writer;
};

class MessageLoop {
public:
    using Publish = std::function<void(const MessageResult&)>;

    // `publish` runs on the loop's thread, once for each message and refusal.
    MessageLoop(MessageServices services, const MessagePlan& plan, Publish publish);
    ~MessageLoop();  // releases the port's handle it holds
    MessageLoop(const MessageLoop&) = delete;
    MessageLoop& operator=(const MessageLoop&) = delete;

    // From the pulse thread, after a pulse's trailing call: the pulse aimed at
    // `targetNs` (ns since the epoch, UTC) has left. A pulse between whole
    // seconds is passed over here; the second's pulse waits in the mailbox,
    // replacing one the loop has not taken (counted). Two atomic operations
    // and a wake-up: nothing that blocks.
    void follow(std::int64_t targetNs);
    // Pulses replaced in the mailbox before the loop took them.
    std::uint64_t droppedPulses() const { return dropped_.load(std::memory_order_relaxed); }

    // From one thread other than the loop's, while `port` is open there: the
    // loop writes to a handle of its own on it from its next wake-up on, after
    // setting the plan's speed; INVALID_HANDLE_VALUE stops the writing. The
    // loop closes the handle it no longer uses.
    void usePort(os::PortHandle port);

    // Runs until requestStop(), on the thread that writes.
    void run();
    void requestStop();
    // No pulse waits for its message and none is being written: a message
    // due has been written or given up, and its result published.
    bool idle() const { return pulse_.load() == kNoPulse && !busy_.load(); }
    bool stopRequested() const { return stop_.load(std::memory_order_acquire); }

private:
    static constexpr std::int64_t kNoPulse = INT64_MIN;
    static constexpr os::PortHandle kNoChange = -2;

    void takePort();
    void send(std::int64_t targetNs, std::int64_t utcSecond);
    // Sleeps until the clock reads `aimNs` or a stop; false on a stop.
    bool sleepTo(std::int64_t aimNs);
    // Before an inserted leap second, until the clock has read 23:59:59 again
    // (true) or midnight has passed without it (false); nothing on a stop or a
    // later pulse, which is the one to name.
    std::optional<bool> waitForInsertion(std::int64_t midnightNs);
    // The aim of the next whole second's message at or after `nowNs`.
    std::int64_t nextAimNs(std::int64_t nowNs) const;
    void releasePort();

    MessageServices services_;
    MessagePlan plan_;
    Publish publish_;
    std::atomic<std::int64_t> pulse_{kNoPulse};
    std::atomic<os::PortHandle> newPort_{kNoChange};
    std::atomic<std::uint64_t> dropped_{0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> busy_{false};                   // from taking a pulse until its message is done with
    os::PortHandle port_ = os::INVALID_HANDLE_VALUE;  // the loop's own handle
};

}  // namespace ostrel::message
