// The port list on Linux: Qt's serial-port enumeration, with the stable names
// that udev links under /dev/serial/by-id.
#pragma once

#include <map>
#include <string>

#include "os/PortList.h"

namespace ostrel::os::linux_ports {

inline constexpr const char* kStableNameFolder = "/dev/serial/by-id";

// The symbolic links in `folder`, keyed by the canonical path of the device
// each one resolves to; a dangling link or a missing folder gives nothing. Where
// two links name one device, the first in name order is kept.
std::map<std::string, std::string> stableNamesByDevice(const std::string& folder);

class QtPortList : public PortList {
public:
    explicit QtPortList(std::string stableNameFolder = kStableNameFolder)
        : stableNameFolder_(std::move(stableNameFolder)) {}

    std::vector<SerialPortEntry> serialPorts() override;

private:
    std::string stableNameFolder_;
};

}  // namespace ostrel::os::linux_ports
