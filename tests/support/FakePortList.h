// A port list that returns what the test put in, so that no test depends on the
// machine's serial ports.
#pragma once

#include <vector>

#include "platform/PortList.h"

namespace ostrel::test {

class FakePortList : public platform::PortList {
public:
    // What every reading returns.
    std::vector<platform::SerialPortEntry> ports;
    // How often the list was read.
    int readings = 0;

    std::vector<platform::SerialPortEntry> serialPorts() override {
        ++readings;
        return ports;
    }
};

}  // namespace ostrel::test
