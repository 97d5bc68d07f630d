// The serial line as the pulse engine drives it, on Linux terminal devices.
#pragma once

#include "os/SerialLine.h"

namespace ostrel::os::linux_serial {

class LinuxSerialLine : public SerialLine {
public:
    std::string devicePath(const std::string& portName) const override;
    PortOpenResult open(const std::string& portName) override;
    PortOpenResult openAndAssert(const std::string& portName) override;
    // TIOCMBIS / TIOCMBIC of the lines' bits.
    int assertLines(PortHandle port, ModemLines lines) override;
    int deassertLines(PortHandle port, ModemLines lines) override;
    // TIOCMGET: reads the modem lines, changes nothing.
    int probeLines(PortHandle port) override;
    void close(PortHandle port) override;
};

}  // namespace ostrel::os::linux_serial
