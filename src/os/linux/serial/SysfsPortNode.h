// A port's device node on Linux: stat() for its kind and permissions, sysfs for its adapter.
#pragma once

#include <string>

#include "os/PortNode.h"

namespace ostrel::os::linux_ports {

class SysfsPortNode final : public PortNodeReader {
public:
    // `sysRoot`: where sysfs is mounted; `stableNameFolder`: udev's by-id links.
    explicit SysfsPortNode(std::string sysRoot = "/sys", std::string stableNameFolder = "/dev/serial/by-id")
        : sysRoot_(std::move(sysRoot)), stableNameFolder_(std::move(stableNameFolder)) {}

    // The adapter is found through /sys/dev/char/<major>:<minor>: its "device"
    // link names the driver, and the first folder above it with a "speed" file
    // is the USB device.
    PortNode describe(const std::string& devicePath) override;

private:
    void readAdapter(unsigned major, unsigned minor, PortNode& node) const;

    std::string sysRoot_;
    std::string stableNameFolder_;
};

}  // namespace ostrel::os::linux_ports
