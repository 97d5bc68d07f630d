// The serial port as the pulse engine drives it: opening a named port, the
// modem-control lines that carry the pulse and a harmless call that keeps the
// kernel's path to the port warm.
#pragma once

#include <cstdint>
#include <string>

#include "platform/PortHandle.h"

namespace ostrel::platform {

// The outcome of opening a port: a handle, or the errno that refused it.
struct PortOpenResult {
    PortHandle handle = INVALID_HANDLE_VALUE;
    int error = 0;  // 0 when `handle` is open
};

// The output lines a pulse moves; with both, they change in one call.
enum class ModemLines : std::uint8_t { Dtr = 1, Rts = 2, DtrAndRts = 3 };

class SerialLine {
public:
    virtual ~SerialLine() = default;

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

}  // namespace ostrel::platform
