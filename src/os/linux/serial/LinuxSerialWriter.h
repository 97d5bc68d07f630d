// Bytes on a Linux terminal device's TX line: termios for the speed, write()
// and tcdrain() for the bytes.
#pragma once

#include "os/SerialWriter.h"
#include "os/UtcClock.h"

namespace ostrel::os::linux_serial {

class LinuxSerialWriter : public SerialWriter {
public:
    // The write's times are read from `clock`, the one the pulses are aimed on.
    explicit LinuxSerialWriter(UtcClock& clock) : clock_(clock) {}

    // tcgetattr, cfmakeraw and the flags below, cfsetospeed/cfsetispeed,
    // tcsetattr(TCSANOW), then tcgetattr again to compare.
    SpeedResult setSpeed(PortHandle port, std::uint32_t baud) override;
    // fcntl(F_DUPFD_CLOEXEC): the same open file, its lock and exclusive mode.
    PortHandle share(PortHandle port) override;
    // close() alone: the exclusive mode and the lock belong to the port.
    void unshare(PortHandle shared) override;
    // write() until every byte is queued (the port is non-blocking: a full
    // buffer is drained first), then tcdrain().
    WriteTimes write(PortHandle port, std::string_view bytes) override;

private:
    UtcClock& clock_;
};

// The termios constant of `baud` (B9600 for 9600), or 0 for a speed it has none for.
unsigned speedConstant(std::uint32_t baud);
// The baud of a termios constant, or 0.
std::uint32_t baudOfConstant(unsigned constant);

}  // namespace ostrel::os::linux_serial
