// Starts and stops the time message's thread.
#include "message/MessageThread.h"

namespace ostrel::message {
namespace {

// Runs a MessageLoop on its own thread. start() creates the loop and launches the thread, follow()
// and usePort() pass through while the loop exists, and stop() wakes the loop until it has ended,
// then joins and destroys it. finish() first gives the last message time to go out.
constexpr std::chrono::microseconds kStopRetry{500};
constexpr std::chrono::milliseconds kIdlePoll{1};

}  // namespace

MessageThread::MessageThread(MessageServices services, os::RealtimePriority* priority)
    : services_(services), priority_(priority) {}

MessageThread::~MessageThread() { stop(); }

void MessageThread::start(const MessagePlan& plan, os::PortHandle port, MessageLoop::Publish publish) {
    if (running())
        return;
    loop_ = std::make_unique<MessageLoop>(services_, plan, std::move(publish));
    // Handed over before the launch, so the loop's first takePort() finds it.
    loop_->usePort(port);
    // A true left from an earlier run would end stop()'s wake-ups before this loop had ended.
    done_.store(false);
    thread_ = std::jthread([this] {
        if (priority_ != nullptr)
            priority_->raiseCallingThreadOneBelow();
        loop_->run();
        done_.store(true, std::memory_order_release);
    });
}

void MessageThread::follow(std::int64_t targetNs) {
    if (loop_)
        loop_->follow(targetNs);
}

void MessageThread::usePort(os::PortHandle port) {
    if (loop_)
        loop_->usePort(port);
}

std::uint64_t MessageThread::droppedPulses() const { return loop_ ? loop_->droppedPulses() : 0; }

void MessageThread::finish(std::chrono::nanoseconds bound) {
    if (!running())
        return;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!loop_->idle() && !done_.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kIdlePoll);
    stop();
}

void MessageThread::stop() {
    if (!running())
        return;
    loop_->requestStop();
    // A wake-up sent just before the loop went to sleep is lost, so send until it is gone.
    while (!done_.load(std::memory_order_acquire)) {
        services_.clock.interruptSleep();
        std::this_thread::sleep_for(kStopRetry);
    }
    // Joined before the reset, because the thread still uses loop_ until it returns.
    thread_.join();
    loop_.reset();
}

}  // namespace ostrel::message
