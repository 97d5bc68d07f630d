// Bytes on an open serial port's data line (TX): the line's speed and
// format, and a write timed until its last byte has left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "os/PortHandle.h"
#include "os/UtcSample.h"

namespace ostrel::os {

// The outcome of setting a port's speed.
struct SpeedResult {
    int error = 0;               // 0, or the errno of the call that refused it (EINVAL: no such speed)
    std::uint32_t readBack = 0;  // the output speed the port reports afterwards, in baud; 0 when unknown
    // The port took the speed asked for: no error, and it reads back as asked.
    bool setTo(std::uint32_t baud) const { return error == 0 && readBack == baud; }
};

// One write and its drain, on the UTC clock.
struct WriteTimes {
    UtcSample started;        // just before the first write()
    UtcSample returned;       // when the last write() returned: every byte is queued in the kernel
    UtcSample drained;        // when tcdrain() returned: the last byte's stop bit has left
    std::size_t written = 0;  // bytes the kernel took
    int error = 0;            // 0, or the errno of the failed write() or tcdrain()
};

class SerialWriter {
public:
    virtual ~SerialWriter() = default;

    // Sets `port` to send and receive at `baud`, 8 data bits, no parity, one
    // stop bit, raw (no translation of CR or LF, no echo), with neither
    // hardware nor software flow control; the modem lines stay as they are.
    // Then reads the settings back: `readBack` differs from `baud` when the
    // port took another speed. A speed with no termios constant is EINVAL.
    virtual SpeedResult setSpeed(PortHandle port, std::uint32_t baud) = 0;

    // A second handle on the open `port`, for a thread that writes while the
    // engine's thread moves the lines; the port stays exclusive to this
    // program. @return the handle, or INVALID_HANDLE_VALUE.
    virtual PortHandle share(PortHandle port) = 0;
    // Closes a handle from share(); the port itself stays open.
    virtual void unshare(PortHandle shared) = 0;

    // Writes all of `bytes` to `port`, then waits until they have left the
    // line (tcdrain). Blocks for the bytes' time on the line at the port's speed.
    virtual WriteTimes write(PortHandle port, std::string_view bytes) = 0;
};

}  // namespace ostrel::os
