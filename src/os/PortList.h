// The machine's serial ports, as the port field's drop-down offers them.
#pragma once

#include <string>
#include <vector>

namespace ostrel::os {

// One serial device, with what its user knows it by.
struct SerialPortEntry {
    std::string kernelName;    // "ttyUSB0": the device is /dev/<kernelName>
    std::string stablePath;    // "/dev/serial/by-id/usb-…-port0", or "" when the device has none
    std::string description;   // the adapter's product text, or ""
    std::string manufacturer;  // or ""
    std::string serialNumber;  // or ""

    bool operator==(const SerialPortEntry&) const = default;
};

class PortList {
public:
    virtual ~PortList() = default;

    // Looks at the machine afresh. @return the ports ordered by kernel name, ttyS2
    // before ttyS10.
    virtual std::vector<SerialPortEntry> serialPorts() = 0;
};

}  // namespace ostrel::os
