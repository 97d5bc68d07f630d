// The signals that would end the process, as events of the event loop, so that no
// work is done inside a signal handler and none ends the process unasked.
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace ostrel::os::linux_signals {

// Whether `signalNumber` asks the program to stop: SIGTERM, SIGINT, SIGQUIT, or
// SIGXCPU (the CPU time limit reached; the kernel kills at the hard limit, so the
// run ends cleanly while it can). SIGHUP is the caller's to give a meaning.
bool asksToStop(int signalNumber);

// Blocks in the calling thread the signals that ask to stop, SIGHUP, and every other
// signal whose default action ends the process though nobody asked it to (SIGPIPE,
// SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT, SIGXFSZ),
// except those the parent left ignored (nohup, a background job): those stay ignored.
// A write to a closed pipe then fails with EPIPE and one past the file-size limit with
// EFBIG, as errors the writer handles. The real-time signals get a handler that does
// nothing (SA_RESTART), unless one of ours installs its own later: blocked, they
// would no longer wake a sleeping thread. Call it first in main(), before any thread
// starts, so that every thread inherits the mask and the signals wait for a
// TerminationSignals to read them. Children started by fork() get them unblocked again.
void blockTerminationSignals();

// Watches, on the calling thread's event loop, whichever of those signals the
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
