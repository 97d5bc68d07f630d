// The echo on a modem input by TIOCMIWAIT and TIOCGICOUNT, with the clock read at the
// wake-up.
#include "os/linux/serial/ModemWaitEchoReader.h"

#include <linux/serial.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "os/linux/serial/LocalMode.h"

// glibc names the thread's field only from 2.37 on.
#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

namespace ostrel::os::linux_serial {
namespace {

// The wait has no timeout of its own: a timer of the waiting thread interrupts it.
int timeoutSignal() { return SIGRTMIN + 3; }

// Its only work is to make the wait return EINTR.
void onTimeoutSignal(int) {}

// After the first expiry the timer goes on every 10 ms: an expiry just before the wait
// began is then followed by one inside it.
constexpr long kRepeatNs = 10'000'000;

constexpr std::chrono::milliseconds kSettleWait{20};

int waitMask(EchoInput input) {
    switch (input) {
        case EchoInput::Dcd:
            return TIOCM_CD;
        case EchoInput::Dsr:
            return TIOCM_DSR;
        case EchoInput::Cts:
            return TIOCM_CTS;
        case EchoInput::Ri:
            return TIOCM_RI;
    }
    return TIOCM_CD;
}

int countOf(const serial_icounter_struct& counts, EchoInput input) {
    switch (input) {
        case EchoInput::Dcd:
            return counts.dcd;
        case EchoInput::Dsr:
            return counts.dsr;
        case EchoInput::Cts:
            return counts.cts;
        case EchoInput::Ri:
            return counts.rng;  // the kernel counts RI's falling edges only
    }
    return counts.dcd;
}

std::int64_t realtimeNowNs() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

std::unique_ptr<ModemWaitEchoReader> ModemWaitEchoReader::attach(PortHandle port, EchoInput input, int& error) {
    serial_icounter_struct counts{};
    if (::ioctl(port, TIOCGICOUNT, &counts) != 0) {
        error = errno;  // EINVAL, ENOTTY: this driver counts no changes
        return nullptr;
    }
    termios settings{};
    const bool hadLocal = ::tcgetattr(port, &settings) == 0 && (settings.c_cflag & CLOCAL) != 0;
    if (input == EchoInput::Dcd && !hadLocal && (error = setLocalMode(port, true)) != 0)
        return nullptr;
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_handler = onTimeoutSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no SA_RESTART: the wait must end
        ::sigaction(timeoutSignal(), &action, nullptr);
    });
    std::unique_ptr<ModemWaitEchoReader> reader(
        new ModemWaitEchoReader(port, input, hadLocal, timer_t{}, countOf(counts, input)));
    // The driver counts changes only once a wait has turned its modem-status interrupt
    // on; a change latched before then (the open's own DTR and RTS) comes at the first
    // wait. One short wait here takes it, so that it is no echo.
    const EchoWait settled = reader->next(kSettleWait);
    if (settled.outcome == EchoWait::Outcome::Failed) {
        error = settled.error;
        return nullptr;
    }
    int count = 0;
    if ((error = reader->readCount(count)) != 0)
        return nullptr;
    reader->baseline_ = reader->seen_ = count;
    return reader;
}

ModemWaitEchoReader::ModemWaitEchoReader(PortHandle port, EchoInput input, bool hadLocal, timer_t timer, int baseline)
    : port_(port), input_(input), hadLocal_(hadLocal), timer_(timer), baseline_(baseline), seen_(baseline) {}

ModemWaitEchoReader::~ModemWaitEchoReader() {
    if (timerMade_)
        ::timer_delete(timer_);
    if (input_ == EchoInput::Dcd && !hadLocal_)
        setLocalMode(port_, false);
}

int ModemWaitEchoReader::readCount(int& count) const {
    serial_icounter_struct counts{};
    if (::ioctl(port_, TIOCGICOUNT, &counts) != 0)
        return errno;
    count = countOf(counts, input_);
    return 0;
}

EchoWait ModemWaitEchoReader::echoAt(std::int64_t utcNs, int count) {
    int lines = 0;
    if (::ioctl(port_, TIOCMGET, &lines) != 0)
        return {EchoWait::Outcome::Failed, {}, errno};
    seen_ = count;
    const auto edges = static_cast<std::uint64_t>(static_cast<unsigned>(count - baseline_));
    return {EchoWait::Outcome::Echo, {utcNs, edges, (lines & waitMask(input_)) != 0}, 0};
}

int ModemWaitEchoReader::armTimer(std::chrono::nanoseconds timeout) {
    const auto thread = static_cast<pid_t>(::syscall(SYS_gettid));
    if (timerMade_ && timerThread_ != thread) {
        ::timer_delete(timer_);
        timerMade_ = false;
    }
    if (!timerMade_) {
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = timeoutSignal();
        event.sigev_notify_thread_id = thread;
        if (::timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0)
            return errno;
        timerMade_ = true;
        timerThread_ = thread;
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    itimerspec when{};
    when.it_value = {static_cast<time_t>(seconds.count()), static_cast<long>((timeout - seconds).count())};
    if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0)
        when.it_value.tv_nsec = 1;  // zero would disarm it
    when.it_interval = {0, kRepeatNs};
    return ::timer_settime(timer_, 0, &when, nullptr) == 0 ? 0 : errno;
}

void ModemWaitEchoReader::disarmTimer() {
    const itimerspec off{};
    ::timer_settime(timer_, 0, &off, nullptr);
}

EchoWait ModemWaitEchoReader::next(std::chrono::nanoseconds timeout) {
    int count = 0;
    if (const int error = readCount(count); error != 0)
        return {EchoWait::Outcome::Failed, {}, error};
    // Changes while no one waited: timed now, later than they came.
    if (count != seen_)
        return echoAt(realtimeNowNs(), count);
    if (const int error = armTimer(timeout); error != 0)
        return {EchoWait::Outcome::Failed, {}, error};
    sigset_t timeoutOnly;
    sigemptyset(&timeoutOnly);
    sigaddset(&timeoutOnly, timeoutSignal());
    ::pthread_sigmask(SIG_UNBLOCK, &timeoutOnly, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    EchoWait outcome{EchoWait::Outcome::TimedOut, {}, 0};
    for (;;) {
        const int waited = ::ioctl(port_, TIOCMIWAIT, waitMask(input_));
        // The clock first: the wake-up's time is the echo's.
        const std::int64_t wokeNs = realtimeNowNs();
        const int waitError = waited == 0 ? 0 : errno;
        if (const int error = readCount(count); error != 0) {
            outcome = {EchoWait::Outcome::Failed, {}, error};
            break;
        }
        if (count != seen_) {
            outcome = echoAt(wokeNs, count);
            break;
        }
        if (waitError != 0 && waitError != EINTR) {
            outcome = {EchoWait::Outcome::Failed, {}, waitError};
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
    }
    disarmTimer();
    return outcome;
}

}  // namespace ostrel::os::linux_serial
