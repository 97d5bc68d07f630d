// The event signal on Linux: an eventfd that the watching thread's event loop polls.
#pragma once

#include <functional>
#include <memory>

#include "os/EventSignal.h"

class QSocketNotifier;

namespace ostrel::os::linux_event {

class EventFdSignal : public EventSignal {
public:
    // Should the kernel refuse the eventfd, raise() does nothing and the watcher
    // hears only what it wakes for on its own.
    EventFdSignal();
    ~EventFdSignal() override;
    EventFdSignal(const EventFdSignal&) = delete;
    EventFdSignal& operator=(const EventFdSignal&) = delete;

    // One write of 1 to the eventfd, which counts up and makes it readable.
    void raise() override;
    void watch(std::function<void()> handler) override;

private:
    // Reads the count back to zero, then runs the handler.
    void take();

    int fd_ = -1;
    std::function<void()> handler_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace ostrel::os::linux_event
