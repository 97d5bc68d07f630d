// The echo on DCD as the kernel's PPS line discipline times it, read through the
// RFC 2783 API of the /dev/ppsN that the discipline makes for the port.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "os/LineEcho.h"

namespace ostrel::os::linux_serial {

class PpsEchoReader final : public EchoReader {
public:
    // Sets CLOCAL on `port` (a falling DCD is then no hang-up), attaches the PPS line
    // discipline, finds the /dev/ppsN whose /sys/class/pps/ppsN/path names
    // `devicePath` (or the device it links to) and asks it for both edges. On failure
    // the port is left as it was and `error`, `why` say what refused.
    static std::unique_ptr<PpsEchoReader> attach(PortHandle port, const std::string& devicePath, int& error,
                                                 std::string& why);
    // Gives the port back to the line discipline and the CLOCAL it had.
    ~PpsEchoReader() override;

    EchoInput input() const override { return EchoInput::Dcd; }
    EchoMethod method() const override { return EchoMethod::PpsLineDiscipline; }
    // The kernel waits in whole ticks of its clock: a timeout under one tick returns at
    // once.
    EchoWait next(std::chrono::nanoseconds timeout) override;

    // The PPS device read, /dev/ppsN.
    const std::string& ppsDevice() const { return ppsDevice_; }

private:
    PpsEchoReader(PortHandle port, int oldDiscipline, bool hadLocal, int pps, std::string ppsDevice);
    // Fetches the latest edges, waiting at most `timeout` (zero: at once) for a new one;
    // queues those not given yet. @return 0, or the errno of the fetch.
    int fetch(std::chrono::nanoseconds timeout);

    PortHandle port_;
    int oldDiscipline_;
    bool hadLocal_;
    int pps_;
    std::string ppsDevice_;
    unsigned long assertSeen_ = 0;  // the kernel's sequences at the last fetch
    unsigned long clearSeen_ = 0;
    std::uint64_t baseline_ = 0;  // assert + clear sequences when the reader began
    std::deque<LineEcho> queued_;
};

}  // namespace ostrel::os::linux_serial
