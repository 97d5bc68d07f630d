// Echo readers for open ports: the PPS line discipline for DCD where it can be
// attached, the modem-line wait otherwise.
#pragma once

#include "os/LineEcho.h"

namespace ostrel::os::linux_serial {

class LinuxLineEchoes final : public LineEchoes {
public:
    EchoOpening open(PortHandle port, const std::string& devicePath, EchoInput input) override;
};

}  // namespace ostrel::os::linux_serial
