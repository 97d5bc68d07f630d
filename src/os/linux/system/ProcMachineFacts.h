// The machine's hypervisor flag and core isolation, from /proc.
#pragma once

#include "os/MachineFacts.h"

namespace ostrel::os::linux_proc {

class ProcMachineFacts final : public MachineFactReader {
public:
    // /proc/cpuinfo's "hypervisor" flag; isolcpus and nohz_full from /proc/cmdline.
    MachineFacts read() override;
};

}  // namespace ostrel::os::linux_proc
