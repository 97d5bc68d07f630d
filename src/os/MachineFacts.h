// Facts of the machine that bear on how late a timed wake-up comes.
#pragma once

#include <string>

namespace ostrel::os {

struct MachineFacts {
    bool hypervisor = false;  // the CPU reports that it runs under one
    std::string isolcpus;     // the kernel parameter's value, or "" when not given
    std::string nohzFull;     // nohz_full's value, or ""
};

class MachineFactReader {
public:
    virtual ~MachineFactReader() = default;
    virtual MachineFacts read() = 0;
};

}  // namespace ostrel::os
