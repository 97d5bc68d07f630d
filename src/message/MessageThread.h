// The time message's own thread: started after the port is open, stopped
// after the pulse thread, one below the pulse thread's priority.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "message/MessageLoop.h"
#include "os/RealtimePriority.h"

namespace ostrel::message {

class MessageThread {
public:
    // `services.clock` is the thread's own (it alone sleeps on it); `priority`
    // raises it one below the pulse thread, or is null to leave it as it is.
    MessageThread(MessageServices services, os::RealtimePriority* priority);
    ~MessageThread();  // stops the thread
    MessageThread(const MessageThread&) = delete;
    MessageThread& operator=(const MessageThread&) = delete;

    // Starts the thread, writing to a handle of its own on the open `port` at
    // `plan`'s speed; `publish` runs on the thread for each result.
    void start(const MessagePlan& plan, os::PortHandle port, MessageLoop::Publish publish);

    // As MessageLoop's, while running: follow() from the pulse thread,
    // usePort() from the thread that owns the port.
    void follow(std::int64_t targetNs);
    void usePort(os::PortHandle port);
    std::uint64_t droppedPulses() const;

    // Ends the thread within a few milliseconds, or once a write in progress
    // has drained. Only once nothing calls follow() or usePort() any more:
    // the pulse thread has been joined.
    void stop();
    // As stop(), once the message of the last pulse followed has been written
    // or given up, waiting `bound` at most: for a run that has ended by itself.
    void finish(std::chrono::nanoseconds bound);
    bool running() const { return thread_.joinable(); }

private:
    MessageServices services_;
    os::RealtimePriority* priority_;
    std::unique_ptr<MessageLoop> loop_;
    std::jthread thread_;
    std::atomic<bool> done_{false};
};

}  // namespace ostrel::message
