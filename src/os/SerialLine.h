// The serial port as the pulse engine drives it: opening a named port, the
// modem-control lines that carry the pulse and a harmless call that keeps the
// kernel's path to the port warm.
#pragma once

#include <cerrno>
#include <cstdint>
#include <string>

#include "os/PortHandle.h"

namespace ostrel::os {

// The outcome of opening a port: a handle, or the errno that refused it.
struct PortOpenResult {
    PortHandle handle = INVALID_HANDLE_VALUE;
    int error = 0;  // 0 when `handle` is open
};

// Whether `error`, from a call on an open port, means the device is gone (unplugged,
// its driver unbound): EIO, ENODEV or ENXIO. Any other error leaves the port in place.
inline bool isPortGoneError(int error) { return error == EIO || error == ENODEV || error == ENXIO; }

// The output lines a pulse moves; with both, they change in one call.
enum class ModemLines : std::uint8_t { Dtr = 1, Rts = 2, DtrAndRts = 3 };

class SerialLine {
public:
    virtual ~SerialLine() = default;

    // The device that `portName` names, for telling the user which one failed.
    virtual std::string devicePath(const std::string& portName) const = 0;

    // Opens `portName` exclusively, for reading and writing, and leaves its lines
    // as they are. @return the handle, or the errno that refused it: EBUSY when
    // another opener holds it, ENOTTY when it is not a serial port.
    virtual PortOpenResult open(const std::string& portName) = 0;

    // Opens `portName` exclusively and asserts DTR. On failure nothing stays open.
    virtual PortOpenResult openAndAssert(const std::string& portName) = 0;

    // One system call each, which changes `lines` and no other line.
    // @return 0, or the errno of the failed call.
    virtual int assertLines(PortHandle port, ModemLines lines) = 0;
    virtual int deassertLines(PortHandle port, ModemLines lines) = 0;
    int lowerDtr(PortHandle port) { return deassertLines(port, ModemLines::Dtr); }
    int raiseDtr(PortHandle port) { return assertLines(port, ModemLines::Dtr); }
    // Reads the modem lines and changes nothing.
    virtual int probeLines(PortHandle port) = 0;

    // Leaves exclusive mode and releases the device; the result is not checked.
    virtual void close(PortHandle port) = 0;
};

}  // namespace ostrel::os
