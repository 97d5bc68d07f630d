// A wake-up that any thread raises without blocking, heard on the event loop
// of the thread that watches it: how the pulse engine's events reach a thread
// that otherwise sleeps.
#pragma once

#include <functional>

namespace ostrel::os {

class EventSignal {
public:
    virtual ~EventSignal() = default;

    // From any thread; never blocks, never allocates: one system call at most.
    virtual void raise() = 0;

    // `handler` runs on the calling thread's event loop once after raise();
    // raises that come before it runs are heard once. An empty handler stops
    // watching. Call it from the thread whose event loop is to hear it.
    virtual void watch(std::function<void()> handler) = 0;
};

}  // namespace ostrel::os
