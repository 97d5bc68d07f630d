// The echo on any modem input by the kernel's wait for a change (TIOCMIWAIT) and its
// count of changes (TIOCGICOUNT), timed by the clock at the waiting thread's wake-up.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <memory>
#include <string>

#include "os/LineEcho.h"

namespace ostrel::os::linux_serial {

class ModemWaitEchoReader final : public EchoReader {
public:
    // A reader of `input` on `port`; for DCD with CLOCAL set, so that a falling DCD is no
    // hang-up. On failure (the driver counts no changes) `error` says why.
    static std::unique_ptr<ModemWaitEchoReader> attach(PortHandle port, EchoInput input, int& error);
    ~ModemWaitEchoReader() override;

    EchoInput input() const override { return input_; }
    EchoMethod method() const override { return EchoMethod::ModemWait; }
    // Unblocks the timeout's signal (SIGRTMIN + 3) for the calling thread, and keeps it so.
    EchoWait next(std::chrono::nanoseconds timeout) override;

private:
    ModemWaitEchoReader(PortHandle port, EchoInput input, bool hadLocal, timer_t timer, int baseline);
    // The timer of the calling thread set to fire after `timeout`, then every 10 ms.
    // @return 0, or the errno of the call.
    int armTimer(std::chrono::nanoseconds timeout);
    void disarmTimer();
    // The kernel's count of the input's changes. @return 0, or the errno of the call.
    int readCount(int& count) const;
    // The echo of the changes counted up to `count`, the input's level read now.
    EchoWait echoAt(std::int64_t utcNs, int count);

    PortHandle port_;
    EchoInput input_;
    bool hadLocal_;
    timer_t timer_;           // interrupts the wait at its timeout, on this reader's thread
    bool timerMade_ = false;  // made at the first wait, for the thread that waits
    pid_t timerThread_ = 0;   // the thread it interrupts
    int baseline_;            // the count when the reader began
    int seen_;                // the count at the last echo given
};

}  // namespace ostrel::os::linux_serial
