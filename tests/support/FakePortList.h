// A port list that returns what the test put in, so that no test depends on the
// machine's serial ports.
#pragma once

#include <vector>

#include "os/PortList.h"

namespace ostrel::test {

class FakePortList : public os::PortList {
public:
    // What every reading returns.
    std::vector<os::SerialPortEntry> ports;
    // How often the list was read.
    int readings = 0;

    std::vector<os::SerialPortEntry> serialPorts() override {
        ++readings;
        return ports;
    }
};

}  // namespace ostrel::test
