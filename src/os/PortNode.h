// What the file system and sysfs say of a port's device node, read without opening it.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace ostrel::os {

struct PortNode {
    enum class Kind { Missing, CharacterDevice, Fifo, Directory, BlockDevice, Socket, Other };  // Other: a file
    Kind kind = Kind::Missing;
    int statError = 0;          // the errno of stat() when Missing
    std::string canonicalPath;  // links resolved: "/dev/ttyUSB0"
    std::string kernelName;     // "ttyUSB0", "pts/3"; "" when not a device
    std::string stablePath;     // "/dev/serial/by-id/usb-…", or "" when the device has none
    unsigned mode = 0;          // permission bits, 0777 at most
    unsigned ownerId = 0;
    std::string ownerName;  // the owner's name, or its number as text
    unsigned groupId = 0;
    std::string groupName;  // the group's name, or its number as text
    // From sysfs, empty or unset where the device has no such entry (a pseudo-terminal).
    std::string subsystem;            // "tty" for a terminal, "mem" for /dev/null...; "" when unknown
    std::string driver;               // "ftdi_sio", "cp210x", "cdc_acm", "serial8250"
    std::optional<int> usbSpeedMbps;  // 1 (1.5), 12, 480, 5000
    std::optional<std::chrono::milliseconds> latencyTimer;  // FTDI adapters only
    std::string usbVendorId;                                // "0403", or ""
    std::string usbProductId;                               // "6001", or ""
};

class PortNodeReader {
public:
    virtual ~PortNodeReader() = default;
    // Looks at `devicePath` with stat() and sysfs; never opens the device.
    virtual PortNode describe(const std::string& devicePath) = 0;
};

}  // namespace ostrel::os
