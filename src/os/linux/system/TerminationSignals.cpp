// The signals that would end the process, through a signalfd that the event loop watches.
#include "os/linux/system/TerminationSignals.h"

#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace ostrel::os::linux_signals {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGQUIT, SIGXCPU};

// Every signal whose default action ends the process and that is neither a fault of
// the process itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT: those
// must still end it) nor uncatchable (SIGKILL).
constexpr int kTerminationSignals[] = {SIGTERM, SIGINT,    SIGQUIT, SIGXCPU, SIGHUP, SIGPIPE,   SIGUSR1, SIGUSR2,
                                       SIGALRM, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR, SIGSTKFLT, SIGXFSZ};

// Its only work is to keep the default action (the end of the process) away.
void ignoreRealtimeSignal(int) {}

// A real-time signal that nothing of ours handles yet gets a handler that does nothing.
void keepRealtimeSignalsFromEnding() {
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction action {};
        action.sa_handler = ignoreRealtimeSignal;
        ::sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
}

// Those of them that the calling thread blocks.
sigset_t blockedTerminationSignals() {
    sigset_t blocked;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    sigset_t watched;
    ::sigemptyset(&watched);
    for (const int signal : kTerminationSignals) {
        if (::sigismember(&blocked, signal) == 1)
            ::sigaddset(&watched, signal);
    }
    return watched;
}

// A program started from here should not inherit a mask that only suits this one.
void unblockInForkedChild() {
    const sigset_t watched = blockedTerminationSignals();
    ::pthread_sigmask(SIG_UNBLOCK, &watched, nullptr);
}

}  // namespace

bool asksToStop(int signalNumber) {
    for (const int signal : kStopSignals) {
        if (signal == signalNumber)
            return true;
    }
    return false;
}

void blockTerminationSignals() {
    sigset_t toBlock;
    ::sigemptyset(&toBlock);
    for (const int signal : kTerminationSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            ::sigaddset(&toBlock, signal);
    }
    ::pthread_sigmask(SIG_BLOCK, &toBlock, nullptr);
    keepRealtimeSignalsFromEnding();
    static const bool forkHandlerInstalled = ::pthread_atfork(nullptr, nullptr, &unblockInForkedChild) == 0;
    (void)forkHandlerInstalled;
}

TerminationSignals::TerminationSignals(Handler handler) : handler_(std::move(handler)) {
    const sigset_t watched = blockedTerminationSignals();
    fd_ = ::signalfd(-1, &watched, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0) {
        ::pthread_sigmask(SIG_UNBLOCK, &watched, nullptr);
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readPending(); });
}

TerminationSignals::~TerminationSignals() {
    // The notifier goes before its descriptor is closed, so the event loop is not left watching a
    // closed or reused number.
    notifier_.reset();
    if (fd_ >= 0)
        ::close(fd_);
}

void TerminationSignals::readPending() {
    signalfd_siginfo info{};
    // Drains what is queued; the descriptor is non-blocking, so an empty queue makes read() fail
    // and ends the loop instead of stalling the event loop.
    while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
        handler_(static_cast<int>(info.ssi_signo));
}

}  // namespace ostrel::os::linux_signals
