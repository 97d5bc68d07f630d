// SIGTERM, SIGINT and SIGHUP as events of the event loop, so that no work is done
// inside a signal handler.
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace ostrel::os::linux_signals {

// Blocks SIGTERM, SIGINT and SIGHUP in the calling thread, except those the parent left
// ignored (nohup, a background job): those stay ignored. Call it first in main(), before
// any thread starts, so that every thread inherits the mask and the signals wait for a
// TerminationSignals to read them. Children started by fork() get them unblocked again.
void blockTerminationSignals();

// Watches, on the calling thread's event loop, whichever of the three signals the
// calling thread blocks.
class TerminationSignals {
public:
    using Handler = std::function<void(int signalNumber)>;

    // `handler` runs on this thread's event loop once for each signal read, with its number.
    // Should the kernel refuse the watch, the signals are unblocked again in this thread,
    // so that they still end the process rather than go unheard.
    explicit TerminationSignals(Handler handler);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void readPending();

    Handler handler_;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace ostrel::os::linux_signals
